#include "treedraw.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <random>

#include "treefixture.h"
#include "treefold.h"

namespace {

std::string dumpOf(dirnode *root) {
    testing::internal::CaptureStdout();
    dumpTree(root);
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

std::string lineOf(dirnode *root, int line, dirnode *cursor) {
    dirnode *last = getLastNodeInLevel(root, line);
    char *s = getTreeLine(last, line, &line, cursor, 0);
    return s ? s : "(none)";
}

TEST(TreeDraw, DumpGolden) {
    struct {
        std::vector<std::string> paths;
        const char *dump;
    } rows[] = {
        {{}, " / \n"},
        {{"/a/x", "/a/y", "/b"}, " / -+- a -+- x \n    |     `- y \n    `- b \n"},
        {{"/a/b"}, " / --- a --- b \n"},
        {{"/a", "/b", "/c"}, " / -+- a \n    |- b \n    `- c \n"},
        {{"/a/x/p", "/a/x/q", "/a/y", "/bb/z"},
         " / -+- a -+- x -+- p \n"
         "    |     |     `- q \n"
         "    |     `- y \n"
         "    `- bb --- z \n"},
        {{"c:/a", "c:/a/b", "c:/a"}, " / --- c: --- a --- b \n"},
    };
    for (auto &r : rows) {
        Tree t(r.paths);
        EXPECT_EQ(dumpOf(t.root), r.dump);
    }
}

TEST(TreeDraw, FoldedAndCursorLines) {
    Tree t({"/a/x", "/a/y", "/b/z"});
    EXPECT_EQ(lineOf(t.root, 0, t.at("/a/x")), " / -+- a -+-\6x\7");
    EXPECT_EQ(lineOf(t.root, 2, t.at("/b")), "    `-\6b\7--- z ");
    EXPECT_EQ(lineOf(t.root, 0, t.root), "\6/\7-+- a -+- x ");
    int lastLine = 0;
    setFold(t.at("/a"), 1, &lastLine);
    EXPECT_EQ(lineOf(t.root, 0, nullptr), " / -++ a ");
    EXPECT_EQ(lineOf(t.root, 1, nullptr), "    `- b --- z ");
    setFold(t.at("/b"), 1, &lastLine);
    EXPECT_EQ(lineOf(t.root, 1, nullptr), "    `+ b ");
    setFold(t.at("/a"), 0, &lastLine);
    EXPECT_EQ(lineOf(t.root, 1, nullptr), "    |     `- y ");
    EXPECT_EQ(lineOf(t.root, 2, nullptr), "    `+ b ");
    EXPECT_EQ(lineOf(t.root, 3, nullptr), "(none)");
}

TEST(TreeDraw, OverlongLineGivesMessage) {
    std::string path, name(300, 'd');
    for (int i = 0; i < 7; i++) path += "/" + name;
    Tree t({path, "/short"});
    EXPECT_EQ(dumpOf(t.root),
              "Zub: error: line too long in function getTreeLine()\n    `- short \n");
}

void linesOfLeaves(dirnode *node, std::string &out) {
    if (node->size == 0) {
        out += getTreeLine(node, node->y, &node->y, nullptr, 0);
        out += "\n";
    }
    for (int i = 0; i < node->size; i++) linesOfLeaves(node->subdirs[i], out);
}

TEST(TreeDraw, DumpEqualsLineByLineText) {
    std::mt19937 rng(5);
    for (int round = 0; round < 4; round++) {
        std::vector<std::string> paths;
        for (int i = 0; i < 200; i++) {
            std::string p;
            int depth = 1 + rng() % 6;
            for (int d = 0; d < depth; d++) {
                // long names now and then, so that some lines pass the length limit
                size_t len = rng() % 3 == 0 ? 250 + rng() % 300 : 1 + rng() % 3;
                p += "/" + std::string(len, 'a' + rng() % 3);
            }
            paths.push_back(p);
        }
        Tree t(paths);
        std::string expect;
        linesOfLeaves(t.root, expect);
        EXPECT_EQ(dumpOf(t.root), expect) << round;
    }
}

}  // namespace
