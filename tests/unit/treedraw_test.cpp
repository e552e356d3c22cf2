#include "tree/treedraw.h"

#include <gtest/gtest.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <random>

#include "base/wfixpath.h"
#include "data/listorder.h"
#include "tree/treefold.h"
#include "treefixture.h"

namespace {

std::string dumpOf(dirnode *root) {
    testing::internal::CaptureStdout();
    dumpTree(root);
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

/* A tree file read into the dirnode tree below root, as the browser builds it. */
void buildTreeFromFile(const char *fileName, dirnode *root) {
    treeBuild *b = treeBuildNew();
    treeBuildReadFile(b, fileName, 0, 0);
    treeBuildFinish(b, root);
}

/* Replaces every from in text by to. */
std::string swapped(std::string text, const std::string &from, const std::string &to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::string lineOf(dirnode *root, int line, dirnode *cursor) {
    dirnode *last = getLastNodeInLevel(root, line);
    char text[TREE_LINE_SIZE];
    char *s = getTreeLine(last, line, &line, cursor, 0, text);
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
        char text[TREE_LINE_SIZE];
        out += getTreeLine(node, node->y, &node->y, nullptr, 0, text);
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

// Children line up under a parent by its screen columns, not its bytes: a tree with a parent
// of some width dumps exactly as the tree with an ASCII name of that width in its place.
TEST(TreeDraw, ChildrenAlignByTheParentsDisplayWidth) {
    struct {
        const char *locale, *name, *ascii;
    } cases[] = {
        {"en_US.UTF-8", "\xe6\x97\xa5", "ab"},                              // one wide character
        {"en_US.UTF-8", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e", "abcdef"},  // three of them
        {"en_US.UTF-8", "M\xc3\xbcsik", "Mxsik"},                           // an accented letter
        {"en_US.UTF-8", "e\xcc\x81t\xc3\xa9", "ete"},                       // with a combining mark
        {"en_US.UTF-8", "a\x80", "abcde"},                                  // an escaped byte: \200
        {"C", "\xe6\x97\xa5", "abc"},                                       // byte-wise in C
    };
    std::string saved = setlocale(LC_CTYPE, nullptr);
    for (const auto &c : cases) {
        if (!setlocale(LC_CTYPE, c.locale)) {
            ADD_FAILURE() << "no locale " << c.locale;
            continue;
        }
        std::string name = c.name, ascii = c.ascii;
        auto paths = [](const std::string &n) {
            return std::vector<std::string>{"/p/" + n + "/x", "/p/" + n + "/y/deep",
                                            "/p/" + n + "/z", "/q"};
        };
        Tree wide(paths(name)), plain(paths(ascii));
        EXPECT_EQ(swapped(dumpOf(wide.root), name, ascii), dumpOf(plain.root)) << c.ascii;
        // The browser's lines, with the cursor on the parent or below it, agree as well.
        for (int line = 0; line < 4; line++)
            for (const char *at : {"", "/y", "/y/deep"}) {
                dirnode *w = wide.at("/p/" + name + at), *a = plain.at("/p/" + ascii + at);
                EXPECT_EQ(swapped(lineOf(wide.root, line, w), name, ascii),
                          lineOf(plain.root, line, a))
                    << c.ascii << " line " << line << " cursor " << at;
            }
    }
    setlocale(LC_CTYPE, saved.c_str());
}

// Blanks under a name take its columns, which escapes make four times its bytes: such names
// must reach the length limit safely, in the dump and line by line alike.
TEST(TreeDraw, EscapedNamesNearTheLengthLimit) {
    std::string saved = setlocale(LC_CTYPE, nullptr);
    if (!setlocale(LC_CTYPE, "en_US.UTF-8")) GTEST_SKIP() << "no en_US.UTF-8 locale";
    for (size_t len : {100, 300, 500, 510, 600}) {
        std::string name(len, '\x80');
        Tree t({"/" + name + "/a/b", "/" + name + "/c", "/" + name + "/d/" + name});
        std::string expect;
        linesOfLeaves(t.root, expect);
        EXPECT_EQ(dumpOf(t.root), expect) << len;
        for (const std::string &line : {lineOf(t.root, 1, nullptr), lineOf(t.root, 2, nullptr)})
            EXPECT_LT(line.size(), 2048u) << len;
    }
    setlocale(LC_CTYPE, saved.c_str());
}

/* A tree file holding text, removed again when the test ends. */
struct TreeFile {
    char name[64];
    explicit TreeFile(const std::string &text) {
        snprintf(name, sizeof name, "%s/zubtreeXXXXXX",
                 getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp");
        int fd = mkstemp(name);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(write(fd, text.data(), text.size()), (ssize_t)text.size());
        close(fd);
    }
    ~TreeFile() { unlink(name); }
};

std::string dumpOfFile(const char *name) {
    treeBuild *b = treeBuildNew();
    treeBuildReadFile(b, name, 0, 1);
    testing::internal::CaptureStdout();
    dumpTreeBuild(b);
    fflush(stdout);
    treeBuildFree(b);
    return testing::internal::GetCapturedStdout();
}

// The dump straight from a tree file lays blanks under escaped names the same way, and must
// reach the length limit as safely as the line-by-line text.
TEST(TreeDraw, EscapedNamesNearTheLengthLimitInTheFileDump) {
    std::string saved = setlocale(LC_CTYPE, nullptr);
    if (!setlocale(LC_CTYPE, "en_US.UTF-8")) GTEST_SKIP() << "no en_US.UTF-8 locale";
    for (size_t len : {100, 300, 500, 510}) {
        std::string name(len, '\x80');
        std::vector<std::string> lines = {"/" + name + "/a/b", "/" + name + "/c",
                                          "/" + name + "/d"};
        std::string text;
        for (const std::string &l : lines) text += l + "\n";
        TreeFile f(text);
        Tree t(lines);
        EXPECT_EQ(dumpOfFile(f.name), dumpOf(t.root)) << len;
    }
    setlocale(LC_CTYPE, saved.c_str());
}

/* What the tree was before it was built in one piece: every line normalised, the list
 * sorted, one path at a time. */
std::string dumpTheLongWay(const std::vector<std::string> &lines) {
    nameset *list = namesetNew();
    for (const auto &l : lines) {
        char buf[1024];
        snprintf(buf, sizeof buf, "%s", l.c_str());
        zub_fixpath(buf, sizeof buf);
        addToNamesetArray(textNew(buf), list);
    }
    sort_list(list);
    dirnode *root = createRootNode();
    for (int i = 0; i < list->size; i++) addPath(list->array[i], root);
    setXYTree(root);
    std::string out = dumpOf(root);
    freeDirnode(root, 1);
    freeNameset(list, 1);
    return out;
}

TEST(TreeDraw, DumpOfTreeFileKeepsListOrder) {
    /* out of order, repeated, doubled and trailing slashes, "." components, a CR, an empty
     * line, paths without the leading slash, and names that sort around '/' */
    TreeFile f(
        "/a/x\n/b\n/a-b/c\n/a/y/\n//a//x/q\n/a/./z\r\n/a b\n\n/a/x\nrel/one\n./dot/x\n"
        "c:\\win\\sys\n/b/.\n/.hid\n/a.b\n/a-b\n/zz");
    const char *expect =
        " / -+- . --- dot --- x \n"
        "    |- .hid \n"
        "    |- a b \n"
        "    |- a-b --- c \n"
        "    |- a.b \n"
        "    |- a -+- x --- q \n"
        "    |     |- y \n"
        "    |     `- z \n"
        "    |- b \n"
        "    |- zz \n"
        "    |- c: --- \\win\\sys \n"
        "    `- rel --- one \n";
    EXPECT_EQ(dumpOfFile(f.name), expect);
    dirnode *root = createRootNode();
    buildTreeFromFile(f.name, root);
    setXYTree(root);
    EXPECT_EQ(dumpOf(root), expect);
    freeDirnode(root, 1);
}

TEST(TreeDraw, DumpOfTreeFileEqualsListBuiltTree) {
    const char *names[] = {"a", "a-", "a.b", "a b", "ab", "-", ".", "..", "b", "B"};
    std::mt19937 rng(11);
    for (int round = 0; round < 6; round++) {
        std::vector<std::string> lines;
        std::string text;
        for (int i = 0; i < 300; i++) {
            std::string p = round % 3 == 2 && rng() % 5 == 0 ? "" : "/";
            int depth = 1 + rng() % 5;
            /* long names now and then, so that some dump lines pass the length limit,
             * but no tree-file line does */
            for (int d = 0; d < depth && p.size() < 600; d++) {
                p += rng() % 9 == 0 ? std::string(200 + rng() % 200, 'l') : names[rng() % 10];
                p += rng() % 7 == 0 ? "//" : "/";
            }
            if (rng() % 2) p.pop_back();
            if (rng() % 15 == 0) { /* deep enough for the dump's length limit */
                p.clear();
                for (int d = 300 + rng() % 200; d > 0; d--) p += rng() % 2 ? "/a" : "/-";
            }
            lines.push_back(p);
            if (rng() % 4 == 0) lines.push_back(lines[rng() % lines.size()]);
        }
        for (const auto &l : lines) text += l + "\n";
        TreeFile f(text);
        std::string expect = dumpTheLongWay(lines);
        EXPECT_EQ(dumpOfFile(f.name), expect) << round;
        dirnode *root = createRootNode();
        buildTreeFromFile(f.name, root);
        setXYTree(root);
        EXPECT_EQ(dumpOf(root), expect) << round;
        freeDirnode(root, 1);
    }
}

}  // namespace
