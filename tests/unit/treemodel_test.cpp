#include "tree/treemodel.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <random>

#include "records/nameset.h"
#include "tree/treefold.h"
#include "treefixture.h"

namespace {

/* The line query walked the long way: along siblings from the top node. */
dirnode *firstOfLineByWalk(dirnode *node, int line) {
    dirnode *c = endOfRecursionOfDirnodeParent(node);
    if (line < 0) return nullptr;
    for (;;) {
        while (c->down && c->down->y <= line) c = c->down;
        if (c->y == line) return c;
        // The wanted line lies below c but before its next sibling, so only visible children of c
        // could hold it.
        if (c->fold || c->size == 0) return nullptr;
        c = c->subdirs[0];
    }
}

TEST(TreeModel, LayoutOfSmallTree) {
    Tree t({"/b", "/a/y", "/a/x"});
    struct {
        const char *path;
        int x, y;
    } rows[] = {{"/", 0, 0}, {"/a", 6, 0}, {"/a/x", 12, 0}, {"/a/y", 12, 1}, {"/b", 6, 2}};
    for (auto &r : rows) {
        dirnode *n = t.at(r.path);
        EXPECT_EQ(n->x, r.x) << r.path;
        EXPECT_EQ(n->y, r.y) << r.path;
    }
    EXPECT_EQ(getLastDescendant(t.root), t.at("/b"));
    EXPECT_EQ(lastLineOf(t.root), 2);
    char path[TREE_PATH_SIZE];
    EXPECT_STREQ(getNodeFullPath(t.at("/a/y"), path), "/a/y");
    EXPECT_STREQ(getNodeFullPath(t.root, path), "/");
    EXPECT_EQ(getNodeDepth(t.at("/a/y")), 2);

    t.at("/a")->fold = 1;
    t.relayout();
    EXPECT_EQ(t.at("/b")->y, 1);
    EXPECT_EQ(lastLineOf(t.root), 1);
    EXPECT_EQ(getAnyNodeInLevel(t.root, 2), nullptr);
    EXPECT_EQ(getLastNodeInLevel(t.root, 0), t.at("/a"));
}

TEST(TreeModel, EmptyListIsRootAlone) {
    Tree t({});
    EXPECT_EQ(lastLineOf(t.root), 0);
    EXPECT_EQ(getAnyNodeInLevel(t.root, 0), t.root);
    EXPECT_EQ(getAnyNodeInLevel(t.root, 1), nullptr);
    EXPECT_EQ(getAnyNodeInLevel(t.root, -1), nullptr);
}

TEST(TreeModel, ChildrenInSortedOrderOnceEach) {
    // Repeated slashes, a trailing slash and duplicate paths add no nodes: the four strings give
    // the single chain c:, a, b.
    Tree drives({"c:/a", "c:/a/b", "c:/a", "//c:///a/b/"});
    ASSERT_EQ(drives.root->size, 1);
    dirnode *c = drives.root->subdirs[0];
    EXPECT_STREQ(c->name, "c:");
    ASSERT_EQ(c->size, 1);
    ASSERT_EQ(c->subdirs[0]->size, 1);
    EXPECT_STREQ(c->subdirs[0]->subdirs[0]->name, "b");
    EXPECT_EQ(c->subdirs[0]->subdirs[0]->size, 0);

    // Whole strings are sorted: a blank sorts before '/', so "a b" comes before "a".
    Tree blanks({"/a/x", "/a b", "/b"});
    ASSERT_EQ(blanks.root->size, 3);
    EXPECT_STREQ(blanks.root->subdirs[0]->name, "a b");
    EXPECT_STREQ(blanks.root->subdirs[1]->name, "a");
    EXPECT_EQ(blanks.root->subdirs[1]->up, blanks.root->subdirs[0]);
    EXPECT_EQ(blanks.root->subdirs[1]->down, blanks.root->subdirs[2]);
}

TEST(TreeModel, AddPathOutOfOrderFindsEarlierChild) {
    dirnode *root = createRootNode();
    const char *paths[] = {"/a/x", "/b", "/a/y", "/a/x/q"};
    for (const char *p : paths) {
        char buf[64];
        strcpy(buf, p);
        addPath(buf, root);
    }
    // The third path must find "a" although "b" was added after it, and the fourth must find "x"
    // behind "y"; a lookup of the last child alone would make duplicates.
    ASSERT_EQ(root->size, 2);
    dirnode *a = root->subdirs[0];
    ASSERT_EQ(a->size, 2);
    EXPECT_STREQ(a->subdirs[1]->name, "y");
    EXPECT_EQ(a->subdirs[0]->size, 1);
    freeDirnode(root, 1);
}

/* The search's lists keep most strings in blocks of the list: building a tree from one
 * releases only the others (the sanitizer build tells a wrong free), into an empty tree as
 * into one that has children. */
TEST(TreeModel, ListWithBlocksBuildsAndReleasesOnlyItsOwnStrings) {
    for (int grown = 0; grown < 2; grown++) {
        nameset *list = namesetNew();
        char *block = textNewSize(16);
        namesetAdoptBlock(list, block, 16);
        strcpy(block, "/b/y");
        // "/b/y" and its NUL fill bytes 0 to 4, so the second string starts at byte 5 of the same
        // block.
        strcpy(block + 5, "/a");
        addToNamesetArray(block, list);
        addToNamesetArray(textNew("/b/x"), list);
        addToNamesetArray(block + 5, list);
        dirnode *root = createRootNode();
        if (grown) {
            char first[] = "/c";
            addPath(first, root);
        }
        buildTreeFromNameset(list, root);
        setXYTree(root);
        EXPECT_EQ(root->size, 2 + grown) << grown;
        for (const char *path : {"/a", "/b/x", "/b/y"}) {
            char buf[8];
            strcpy(buf, path);
            EXPECT_NE(searchNodeForDir(buf, root, 1), nullptr) << path << " " << grown;
        }
        // The build must leave the slots null, or freeNameset would reach strings that the build
        // has already dealt with.
        for (int i = 0; i < 3; i++) EXPECT_EQ(elementAtNamesetArray(i, list), nullptr);
        freeNameset(list, 1);
        freeDirnode(root, 1);
    }
}

/* A built tree keeps its nodes and arrays in blocks of its own; the array operations and
 * freeing must still work on every node of it. */
TEST(TreeModel, BuiltTreeTakesArrayChanges) {
    Tree t({"/a/x", "/a/y", "/b/z", "/c"});
    dirnode *a = t.at("/a");
    dirnode *extra = dirnodeNew(a, a->subdirs[1], NULL);
    dirnodeSetName(textNew("w"), extra);
    addToDirnode(extra, a);
    ASSERT_EQ(a->size, 3);
    EXPECT_STREQ(a->subdirs[2]->name, "w");
    EXPECT_STREQ(a->subdirs[0]->name, "x");
    // Index 1 is /b, which has a child of its own; /c has to close the gap and move from index 2
    // to 1.
    removeElementAtDirnode(1, t.root, 1, 1);
    ASSERT_EQ(t.root->size, 2);
    EXPECT_STREQ(t.root->subdirs[1]->name, "c");
    dirnode *copy = copyDirnode(a, 1);
    EXPECT_STREQ(copy->subdirs[2]->name, "w");
    freeDirnode(copy, 1);
}

/* Two built trees alive at once, the first freed first: each top node frees the blocks of
 * its own tree only, and a name set anew on a built node is freed as the node's own (the
 * sanitizer build tells a block freed twice or a name lost). */
TEST(TreeModel, BuiltTreesFreeOnlyTheirOwnBlocks) {
    auto *first = new Tree({"/a/x", "/b"});
    Tree second({"/c/y", "/d"});
    dirnodeSetName(textNew("renamed"), first->at("/a/x"));
    dirnodeSetName(textNew("z"), second.at("/d"));
    EXPECT_STREQ(first->root->subdirs[0]->subdirs[0]->name, "renamed");
    delete first;
    EXPECT_EQ(nameOf(second.at("/c/y")), "/c/y");
    EXPECT_STREQ(second.root->subdirs[1]->name, "z");
}

TEST(TreeModel, LookupsAndFolds) {
    Tree t({"/a/x", "/a/y", "/b"});
    EXPECT_EQ(inDirnode("a", t.root), 0);
    t.root->fold = 1;
    EXPECT_EQ(inDirnode("a", t.root), -1);
    t.root->fold = 0;
    // A path that is not in the tree gives its deepest existing ancestor, so /a/q/r ends at /a.
    struct {
        const char *path, *expect;
    } rows[] = {{"/a/q/r", "/a"}, {"/z", "/"}, {"/a/y", "/a/y"}, {"", "/"}, {"//a//x/", "/a/x"}};
    for (auto &r : rows) {
        char buf[64];
        strcpy(buf, r.path);
        EXPECT_EQ(nameOf(locatePathOrSo(buf, t.at("/a/x"))), r.expect) << r.path;
    }
}

TEST(TreeModel, LineQueriesAgreeWithSiblingWalk) {
    std::mt19937 rng(7);
    std::vector<std::string> paths;
    for (int i = 0; i < 300; i++) {
        std::string p;
        int depth = 1 + rng() % 4;
        // Five letters and at most four levels make many paths share prefixes or repeat.
        for (int d = 0; d < depth; d++) p += "/" + std::string(1, 'a' + rng() % 5);
        paths.push_back(p);
    }
    Tree t(paths);
    std::vector<dirnode *> all;
    displayOrder(t.root, all);
    // Folds every third node that has children, but not the root, which would leave a single line.
    for (size_t i = 0; i < all.size(); i += 3)
        if (all[i]->size > 0 && all[i] != t.root) all[i]->fold = 1;
    t.relayout();
    int last = lastLineOf(t.root);
    for (int line = -1; line <= last + 1; line++)
        EXPECT_EQ(getAnyNodeInLevel(t.root, line), firstOfLineByWalk(t.root, line)) << line;
}

TEST(TreeModel, FullPathIsCutAtBufferEnd) {
    std::string path, name(200, 'n');
    for (int i = 0; i < 8; i++) path += "/" + name;
    Tree t({path});
    dirnode *deep = getLastDescendant(t.root);
    char buffer[TREE_PATH_SIZE];
    std::string got = getNodeFullPath(deep, buffer);
    EXPECT_EQ(got.size(), 1024u);
    EXPECT_EQ(got, path.substr(0, 1024));
}

TEST(TreeModel, CurrentPathWithoutDriveLetter) {
    char here[1024], got[1024];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    for (int home : {0, 1}) {
        getCurPath(got, sizeof got, &home, nullptr);
        EXPECT_STREQ(got, here) << home;
    }
}

}  // namespace
