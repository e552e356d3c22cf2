/*
 * Checks the dirnode tree: null arguments, link walks, array edits, freeing, copying, the text
 * dump and the exit when space runs out. Small trees are built with named() and child(), names()
 * flattens one level of children for comparison, and address() gives a link the form it has in the
 * dump. Parent, up and down are plain references, while freeDirnode(node, 1) releases the name and
 * the children too, so freeing a root releases whatever is still in its tree.
 */
#include "records/dirnode.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <stdint.h>

#include "records/Text.h"
#include "unit/recordtest.h"

// Sets the parent link only: the new node is not in the parent's array until child() or an insert
// puts it there. Setters take the value first and return the node, which lets the calls nest.
static dirnode *named(const char *name, dirnode *parent) {
    return dirnodeSetName(textNew(name), dirnodeNew(parent, NULL, NULL));
}

/* Appends a named child, linked to its previous sibling. */
static dirnode *child(const char *name, dirnode *parent) {
    dirnode *node = named(name, parent);
    // Must be read before node is added, or the last element would be node itself. For a first
    // child the index is -1, which yields NULL, so no sibling links are set.
    dirnode *last = elementAtDirnode(getSizeOfDirnode(parent) - 1, parent);
    if (last) {
        dirnodeSetDown(node, last);
        dirnodeSetUp(last, node);
    }
    addToDirnode(node, parent);
    return node;
}

// Empty slots appear as "NULL", so the padding left by an insert past the end shows up in
// comparisons.
static std::vector<std::string> names(dirnode *node) {
    std::vector<std::string> out;
    for (int i = 0; i < getSizeOfDirnode(node); i++) {
        dirnode *c = elementAtDirnode(i, node);
        out.push_back(c ? dirnodeGetName(c) : "NULL");
    }
    return out;
}

static std::string address(const void *p) { return std::to_string((unsigned long)(uintptr_t)p); }

// A null node reads as an empty one: counts and numbers are 0, pointers NULL. The void calls at
// the end have no result to compare; they pass by returning.
TEST(Dirnode, NullNode) {
    EXPECT_EQ(isEmptyDirnode(NULL), 1);
    EXPECT_EQ(getSizeOfDirnode(NULL), 0);
    EXPECT_EQ(dirnodeGetName(NULL), nullptr);
    EXPECT_EQ(dirnodeGetX(NULL), 0);
    EXPECT_EQ(dirnodeFold(NULL), 0);
    EXPECT_EQ(dirnodeHasSubdirs(NULL), 0);
    EXPECT_EQ(elementAtDirnode(0, NULL), nullptr);
    EXPECT_EQ(endOfRecursionOfDirnodeParent(NULL), nullptr);
    EXPECT_EQ(endOfRecursionOfDirnodeDown(NULL), nullptr);
    EXPECT_EQ(dirnodeSetName(NULL, NULL), nullptr);
    EXPECT_EQ(copyDirnode(NULL, 1), nullptr);
    addToDirnode(NULL, NULL);
    removeElementAtDirnode(0, NULL, 1, 1);
    freeDirnode(NULL, 1);
}

TEST(Dirnode, LinksAndEnds) {
    dirnode *root = named("/", NULL);
    // The tree is / with children a, b and c, and x below b. Each walk follows one link until it
    // is NULL, so x goes by b to the root, c goes up by b to a, and a node without that link is
    // its own end.
    dirnode *a = child("a", root), *b = child("b", root), *c = child("c", root);
    dirnode *x = child("x", b);
    EXPECT_EQ(endOfRecursionOfDirnodeParent(x), root);
    EXPECT_EQ(endOfRecursionOfDirnodeParent(root), root);
    EXPECT_EQ(endOfRecursionOfDirnodeUp(c), a);
    EXPECT_EQ(endOfRecursionOfDirnodeDown(a), c);
    EXPECT_EQ(dirnodeHasUp(a), 0);
    EXPECT_EQ(dirnodeHasDown(a), 1);
    EXPECT_EQ(dirnodeHasParent(root), 0);
    EXPECT_EQ(dirnodeHasSubdirs(b), 1);
    EXPECT_EQ(dirnodeHasSubdirs(c), 0);
    freeDirnode(root, 1);
}

TEST(Dirnode, ArrayOperations) {
    dirnode *root = named("/", NULL);
    child("a", root);
    child("b", root);
    insertElementAtDirnode(named("t", root), 1, root);
    // The array holds a, t, b at this point, so position 5 leaves slots 3 and 4 NULL and the size
    // becomes 6.
    insertElementAtDirnode(named("u", root), 5, root);
    EXPECT_EQ(names(root), (std::vector<std::string>{"a", "t", "b", "NULL", "NULL", "u"}));
    removeElementAtDirnode(3, root, 1, 1); /* an empty slot: nothing to free */
    // The second empty slot has moved down to 3, hence the same index again. Position 9 is then
    // outside the four remaining elements and changes nothing.
    removeElementAtDirnode(3, root, 1, 1);
    removeElementAtDirnode(9, root, 1, 1);
    EXPECT_EQ(names(root), (std::vector<std::string>{"a", "t", "b", "u"}));
    freeDirnode(root, 1);
}

/* cleanup 1 frees the removed child with freeDirnode(child, deep); cleanup 0 leaves it. */
TEST(Dirnode, RemoveFreesChildAsAsked) {
    dirnode *root = named("/", NULL);
    dirnode *a = child("a", root);
    child("x", a);
    dirnode *b = child("b", root);
    dirnode *c = child("c", root);
    child("y", c);

    // Each removal closes the gap, so index 0 means a, then b, then c.
    removeElementAtDirnode(0, root, 1, 1); /* a, its name and x freed */
    removeElementAtDirnode(0, root, 0, 1); /* b left to us */
    EXPECT_STREQ(dirnodeGetName(b), "b");
    freeDirnode(b, 1);
    // Fetched before the removal, because c's record is gone afterwards and its name and child y
    // would be out of reach. With deep 0 both survive and have to be freed separately.
    char *cName = dirnodeGetName(c);
    dirnode *y = elementAtDirnode(0, c);
    removeElementAtDirnode(0, root, 1, 0); /* only c's record and array */
    EXPECT_STREQ(cName, "c");
    free(cName);
    freeDirnode(y, 1);
    EXPECT_EQ(isEmptyDirnode(root), 1);
    freeDirnode(root, 1);
}

TEST(Dirnode, Copy) {
    dirnode *root = named("/", NULL);
    dirnode *a = child("a", root);
    dirnode *b = child("b", root);
    dirnode *x = child("x", a);
    dirnodeSetX(6, a);
    dirnodeSetY(2, a);
    dirnodeSetFold(1, a);

    // A shallow copy has its own array but shares the name and the child nodes with a.
    dirnode *shallow = copyDirnode(a, 0);
    EXPECT_EQ(dirnodeGetName(shallow), dirnodeGetName(a));
    EXPECT_EQ(elementAtDirnode(0, shallow), x);
    EXPECT_NE(dirnodeGetSubdirs(shallow), dirnodeGetSubdirs(a));

    dirnode *deep = copyDirnode(a, 1);
    EXPECT_STREQ(dirnodeGetName(deep), "a");
    EXPECT_NE(dirnodeGetName(deep), dirnodeGetName(a));
    EXPECT_EQ(dirnodeGetX(deep), 6);
    EXPECT_EQ(dirnodeGetY(deep), 2);
    EXPECT_EQ(dirnodeFold(deep), 1);
    EXPECT_EQ(dirnodeGetParent(deep), root);
    EXPECT_EQ(dirnodeGetDown(deep), b);
    dirnode *xCopy = elementAtDirnode(0, deep);
    EXPECT_NE(xCopy, x);
    EXPECT_STREQ(dirnodeGetName(xCopy), "x");
    EXPECT_EQ(dirnodeGetParent(xCopy), a) << "copied references point where the source's did";

    dirnode *list = dirnodeNew(NULL, NULL, NULL);
    deepExtendDirnode(root, list);
    extendDirnode(root, list);
    EXPECT_EQ(names(list), (std::vector<std::string>{"a", "b", "a", "b"}));
    EXPECT_NE(elementAtDirnode(0, list), a);
    EXPECT_EQ(elementAtDirnode(2, list), a);
    // Slots 2 and 3 hold root's own a and b, put there by extendDirnode. Cutting them off first
    // leaves only the deep copies for freeDirnode; otherwise root's children would be freed twice.
    setSizeOfDirnode(list, 2);
    freeDirnode(list, 1);

    // The name and x still belong to a, so they must outlive this call; freeing root releases
    // them.
    freeDirnode(shallow, 2); /* cleanup counts only when exactly 1 */
    freeDirnode(deep, 1);
    freeDirnode(root, 1);
}

TEST(Dirnode, DumpOfChildlessNode) {
    dirnode *node = named("a", NULL);
    dirnodeSetX(6, node);
    EXPECT_EQ(captured([&](FILE *f) { printDirnode("", node, f, 0); }),
              "{\n text name : a\n int x : 6\n int y : 0\n vrem_bool fold : 0\n}\n");
    // Freed by hand and then cleared, so that the later freeDirnode(node, 1) does not free the
    // name again.
    free(dirnodeGetName(node));
    dirnodeSetName(NULL, node);
    EXPECT_EQ(captured([&](FILE *f) { printDirnode("", node, f, 1); }),
              "{\n text name : NULL\n int x : 6\n int y : 0\n"
              " dirnode parent : 0 (reference)\n dirnode up : 0 (reference)\n"
              " dirnode down : 0 (reference)\n vrem_bool fold : 0\n dirnode subdirs : NULL\n}\n");
    EXPECT_EQ(captured([&](FILE *f) { printDirnode("", node, f, 2); }),
              "{\n int x : 6\n int y : 0\n vrem_bool fold : 0\n}\n");
    freeDirnode(node, 1);
    EXPECT_EQ(captured([](FILE *f) { printDirnode(" ", NULL, f, 1); }), " {\n  NULL\n }\n");
    EXPECT_EQ(captured([](FILE *f) { printDirnode(" ", NULL, f, 0); }), "");
}

TEST(Dirnode, DumpNestsChildren) {
    dirnode *root = named("/", NULL);
    dirnode *a = child("a", root);
    dirnode *b = child("b", root);
    dirnodeSetFold(1, b);
    // Built at run time because links are dumped as decimal addresses. With a last argument of 0
    // null links are left out: a has no up line and b no down line. Children are indented one
    // space deeper.
    std::string expected =
        "{\n text name : /\n int x : 0\n int y : 0\n vrem_bool fold : 0\n"
        " int size : 2\n"
        " dirnode subdirs[0],\n"
        " {\n  text name : a\n  int x : 0\n  int y : 0\n"
        "  dirnode parent : " +
        address(root) +
        " (reference)\n"
        "  dirnode down : " +
        address(b) +
        " (reference)\n"
        "  vrem_bool fold : 0\n }\n"
        " \\end dirnode[0]\n"
        " dirnode subdirs[1],\n"
        " {\n  text name : b\n  int x : 0\n  int y : 0\n"
        "  dirnode parent : " +
        address(root) +
        " (reference)\n"
        "  dirnode up : " +
        address(a) +
        " (reference)\n"
        "  vrem_bool fold : 1\n }\n"
        " \\end dirnode[1]\n"
        "}\n";
    EXPECT_EQ(captured([&](FILE *f) { printDirnode("", root, f, 0); }), expected);
    freeDirnode(root, 1);
}

static dirnode *doomed;

TEST(Dirnode, FailureNames) {
    Exit put = inChild([] {
        doomed = dirnodeNew(NULL, NULL, NULL);
        // Position INT_MAX would need INT_MAX + 1 slots, more than an int can count. The call ends
        // the process with status 1, so it runs through inChild.
        putElementAtDirnode(NULL, INT_MAX, doomed);
    });
    EXPECT_EQ(put.status, 1);
    EXPECT_EQ(put.stderrText, noSpace("putElementAtDirnode(d, position, set)"));
}
