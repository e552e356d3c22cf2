/*
 * Drives folding and zooming on small trees and compares the result with drawn text and expected
 * line numbers. The fold test looks up key actions by name, applies them to a fresh tree, and
 * checks the last line number they write through a pointer against the layout itself. The zoom
 * tests push and pop nodes on a separate stack node, which each test makes and frees, and check
 * the paths shown while zoomed.
 */
#include "tree/treefold.h"

#include <gtest/gtest.h>

#include <functional>

#include "tree/treedraw.h"
#include "treefixture.h"

namespace {

std::string dumpOf(dirnode *root) {
    testing::internal::CaptureStdout();
    for (int line = 0; line <= lastLineOf(root); line++) {
        dirnode *last = getLastNodeInLevel(root, line);
        char text[TREE_LINE_SIZE];
        puts(getTreeLine(last, line, &line, nullptr, 0, text));
    }
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

/* The browser's folding keys, as functions of the cursor. */
struct FoldKey {
    const char *name;
    std::function<void(dirnode *, int *)> act;
};
// The two Lower actions work from the cursor's parent, so a cursor on /b reaches /a as well. The
// top node has no parent and stands in for it.
const FoldKey keys[] = {
    {"fold", [](dirnode *c, int *l) { setFold(c, 1, l); }},
    {"unfold", [](dirnode *c, int *l) { setFold(c, 0, l); }},
    {"condense", [](dirnode *c, int *l) { condense(c, l); }},
    {"condenseSub", [](dirnode *c, int *l) { condenseSubdirs(c, l); }},
    {"foldLower", [](dirnode *c, int *l) { setFold_sub(c->parent ? c->parent : c, 1, l); }},
    {"unfoldLower", [](dirnode *c, int *l) { setFold_sub(c->parent ? c->parent : c, 0, l); }},
    {"unfoldAll", [](dirnode *c, int *l) { setFold_all(c, 0, l); }},
};
const FoldKey &key(const std::string &name) {
    for (auto &k : keys)
        if (name == k.name) return k;
    // A mistyped key name in a row stops the test here instead of passing without an action.
    throw std::runtime_error(name);
}

TEST(TreeFold, FoldKeys) {
    const char *full = " / -+- a -+- x \n    |     `- y \n    `- b --- z \n";
    const char *bothFolded = " / -++ a \n    `+ b \n";
    struct {
        std::vector<std::pair<const char *, const char *>> steps;  // key, cursor
        const char *dump;
        int lastLine;
    } rows[] = {
        {{{"fold", "/a/x"}}, full, 2},
        {{{"fold", "/a"}}, " / -++ a \n    `- b --- z \n", 1},
        {{{"condense", "/a/x"}}, full, 2},
        {{{"condense", "/a"}}, bothFolded, 1},
        {{{"condenseSub", "/"}}, bothFolded, 1},
        {{{"fold", "/a"}, {"condenseSub", "/a"}}, " / -++ a \n    `- b --- z \n", 1},
        {{{"foldLower", "/"}}, bothFolded, 1},
        {{{"foldLower", "/a/x"}}, full, 2},
        {{{"foldLower", "/b"}, {"unfoldLower", "/b"}}, full, 2},
        {{{"condense", "/a"}, {"unfoldAll", "/b"}}, full, 2},
        {{{"fold", "/b"}, {"unfold", "/b"}}, full, 2},
    };
    for (auto &r : rows) {
        Tree t({"/a/x", "/a/y", "/b/z"});
        int lastLine = 2;
        for (auto &s : r.steps) key(s.first).act(t.at(s.second), &lastLine);
        EXPECT_EQ(dumpOf(t.root), r.dump) << r.steps[0].first << " " << r.steps[0].second;
        EXPECT_EQ(lastLine, r.lastLine) << r.steps[0].first;
        EXPECT_EQ(lastLineOf(t.root), r.lastLine);
        EXPECT_EQ(t.root->subdirs[0]->subdirs[0]->fold, 0);  // leaves are never folded
    }
}

TEST(TreeFold, ZoomInAndOut) {
    Tree t({"/a/x", "/a/y", "/b/z"});
    dirnode *zoom = dirnodeNew(nullptr, nullptr, nullptr);
    dirnode *a = t.at("/a"), *y = t.at("/a/y");
    // An arbitrary value, to show that popping an empty stack leaves it untouched.
    int lastLine = 7;
    EXPECT_EQ(popZoom(zoom, a, &lastLine), nullptr);
    EXPECT_EQ(lastLine, 7);

    EXPECT_EQ(pushZoom(zoom, a, &lastLine), a);
    EXPECT_EQ(lastLine, 1);
    EXPECT_EQ(dumpOf(a), " a -+- x \n    `- y \n");
    char path[ZOOM_PATH_SIZE];
    EXPECT_STREQ(getZoomedFullPath(zoom, y, path), "/a/y");
    EXPECT_EQ(pushZoom(zoom, a, &lastLine), a);  // already the top node
    EXPECT_EQ(zoom->size, 1);

    EXPECT_EQ(pushZoom(zoom, y, &lastLine), y);
    EXPECT_EQ(lastLine, 0);
    // The stack path joins the entries /a and /y with a doubled slash, while the full path has a
    // single one.
    EXPECT_STREQ(getZoomStackPath(zoom, path), "/a//y");
    EXPECT_STREQ(getZoomedFullPath(zoom, y, path), "/a/y");

    EXPECT_EQ(popZoom(zoom, y, &lastLine), a);
    EXPECT_EQ(lastLine, 1);
    EXPECT_EQ(popZoom(zoom, y, &lastLine), t.root);
    EXPECT_EQ(lastLine, 2);
    EXPECT_EQ(y->y, 1);
    EXPECT_STREQ(getZoomedFullPath(zoom, y, path), "/a/y");
    EXPECT_EQ(dumpOf(t.root), " / -+- a -+- x \n    |     `- y \n    `- b --- z \n");
    freeDirnode(zoom, 1);
}

TEST(TreeFold, LongZoomPrefixIsCut) {
    std::string path, name(250, 'z');
    // Each step adds 252 characters, so the path grows to 2016, well past the 1023 that are kept.
    for (int i = 0; i < 8; i++) path += "/" + name + std::to_string(i);
    Tree t({path});
    dirnode *zoom = dirnodeNew(nullptr, nullptr, nullptr);
    int lastLine = 0;
    char zoomed[ZOOM_PATH_SIZE];
    for (dirnode *n = t.root->subdirs[0]; n; n = n->size ? n->subdirs[0] : nullptr) {
        pushZoom(zoom, n, &lastLine);
        EXPECT_LE(strlen(getZoomStackPath(zoom, zoomed)), 1023u);
        std::string shown = getZoomedFullPath(zoom, getLastDescendant(n), zoomed);
        EXPECT_LE(shown.size(), 1023u);
        // The cut must fall at the end: what is shown is a prefix of the real path.
        EXPECT_EQ(shown, path.substr(0, shown.size()));
    }
    freeDirnode(zoom, 1);
}

}  // namespace
