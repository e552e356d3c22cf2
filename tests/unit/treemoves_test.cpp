/*
 * Checks cursor moves in the tree, first against tables of expected targets and then against slow
 * reference walks. The references rebuild each answer from line queries or from the full display
 * order, while the functions under test are expected to give the same node. The random test folds
 * some nodes and lays the tree out again before comparing, because both sides rely on current line
 * numbers.
 */
#include "tree/treemoves.h"

#include <gtest/gtest.h>

#include <random>

#include "core/common.h"
#include "tree/treefold.h"
#include "treefixture.h"

namespace {

/* The moves walked the long way, from the top node and line by line, to check the local
 * steps against. */
dirnode *prevByLines(dirnode *node) {
    // A first child shares its parent's line, so the parent comes just before it. Other nodes
    // follow the last node of the line above, and the top node, with no line above, gives itself.
    if (node->parent && node->parent->y == node->y) return node->parent;
    dirnode *above = getAnyNodeInLevel(node, node->y - 1);
    if (!above) return node;
    return getLastNodeInSameLevel(above);
}

// Lists the whole visible tree for each call. The last node has no successor and is returned
// itself, which callers use as their stop sign.
dirnode *nextInOrder(dirnode *c) {
    std::vector<dirnode *> all;
    displayOrder(endOfRecursionOfDirnodeParent(c), all);
    for (size_t i = 0; i + 1 < all.size(); i++)
        if (all[i] == c) return all[i + 1];
    return c;
}

// Without an upper sibling, steps back to the nearest node of equal depth. With /a/x, /a/y and
// /b/z, z passes b and stops at y; x reaches the top without a match and falls back to its
// predecessor a.
dirnode *upByWalk(dirnode *node) {
    if (node->up) return node->up;
    int d = getNodeDepth(node);
    dirnode *p = prevByLines(node);
    if (p == node) return node;
    while (getNodeDepth(p) != d) {
        dirnode *q = prevByLines(p);
        if (q == p) return prevByLines(node);
        p = q;
    }
    return p;
}

// The forward counterpart: y steps right to b, then on to z at its own depth. It starts from
// getNodeCursRight, so that function is checked by the table in SmallTrees and not by this walk.
dirnode *downByWalk(dirnode *node) {
    if (node->down) return node->down;
    int d = getNodeDepth(node);
    dirnode *c = getNodeCursRight(node, 0);
    if (c == node) return node;
    while (getNodeDepth(c) != d) {
        dirnode *n = nextInOrder(c);
        if (n == c) return getNodeCursRight(node, 1);
        c = n;
    }
    return c;
}

enum Move { UP, DOWN, RIGHT, LEFT, PREV, BEGIN, END };

dirnode *apply(Move m, dirnode *c, int flags) {
    switch (m) {
        case UP:
            return getNodeCursUpNatural(c, flags);
        case DOWN:
            return getNodeCursDownNatural(c, flags);
        case RIGHT:
            return getNodeCursRight(c, flags);
        case LEFT:
            return getNodeCursLeft(c);
        case PREV:
            return getNodePrev(c);
        case BEGIN:
            return moveLineBegin(c);
        case END:
            return moveLineEnd(c);
    }
    // Reached only for a value outside the enum.
    return nullptr;
}

TEST(TreeMoves, SmallTrees) {
    // In the rows below, this flag keeps up, down and right from crossing into another branch,
    // while moves to a sibling or a child still work.
    const int alt = GFX_ALTNAV;
    struct {
        std::vector<std::string> tree;
        Move move;
        const char *from;
        int flags;
        const char *to;
    } rows[] = {
        // /a/x, /a/y, /b/z: lines 0 (/, a, x), 1 (y), 2 (b, z)
        {{"/a/x", "/a/y", "/b/z"}, DOWN, "/a/y", 0, "/b/z"},
        {{"/a/x", "/a/y", "/b/z"}, DOWN, "/a/y", alt, "/a/y"},
        {{"/a/x", "/a/y", "/b/z"}, UP, "/b/z", 0, "/a/y"},
        {{"/a/x", "/a/y", "/b/z"}, UP, "/b/z", alt, "/b/z"},
        {{"/a/x", "/a/y", "/b/z"}, UP, "/b", 0, "/a"},
        {{"/a/x", "/a/y", "/b/z"}, UP, "/b", alt, "/a"},
        {{"/a/x", "/a/y", "/b/z"}, DOWN, "/b/z", 0, "/b/z"},
        {{"/a/x", "/a/y", "/b/z"}, UP, "/", 0, "/"},
        {{"/a/x", "/a/y", "/b/z"}, RIGHT, "/a/y", 0, "/b"},
        {{"/a/x", "/a/y", "/b/z"}, RIGHT, "/a/y", alt, "/a/y"},
        {{"/a/x", "/a/y", "/b/z"}, RIGHT, "/a", 0, "/a/x"},
        {{"/a/x", "/a/y", "/b/z"}, RIGHT, "/a", alt, "/a/x"},
        {{"/a/x", "/a/y", "/b/z"}, RIGHT, "/b/z", 0, "/b/z"},
        {{"/a/x", "/a/y", "/b/z"}, LEFT, "/a/x", 0, "/a"},
        {{"/a/x", "/a/y", "/b/z"}, LEFT, "/", 0, "/"},
        {{"/a/x", "/a/y", "/b/z"}, BEGIN, "/a/x", 0, "/"},
        {{"/a/x", "/a/y", "/b/z"}, BEGIN, "/b/z", 0, "/b"},
        {{"/a/x", "/a/y", "/b/z"}, END, "/", 0, "/a/x"},
        // /a/x, /a/y, /b
        {{"/a/x", "/a/y", "/b"}, DOWN, "/a/y", 0, "/b"},
        {{"/a/x", "/a/y", "/b"}, PREV, "/a/x", 0, "/a"},
        {{"/a/x", "/a/y", "/b"}, PREV, "/a/y", 0, "/a/x"},
        {{"/a/x", "/a/y", "/b"}, PREV, "/b", 0, "/a/y"},
        {{"/a/x", "/a/y", "/b"}, PREV, "/", 0, "/"},
    };
    for (auto &r : rows) {
        Tree t(r.tree);
        EXPECT_EQ(nameOf(apply(r.move, t.at(r.from), r.flags)), r.to)
            << "move " << r.move << " from " << r.from << " flags " << r.flags;
    }
}

TEST(TreeMoves, LineMovesAndPages) {
    Tree t({"/a/x", "/a/y", "/b/z"});
    int lastLine = 2;
    setFold(t.at("/a"), 1, &lastLine);
    // With a folded its children are hidden, so a is the last node on its line.
    EXPECT_EQ(moveLineEnd(t.at("/a")), t.at("/a"));
    EXPECT_EQ(moveRoot(t.at("/b/z")), t.root);
    EXPECT_EQ(moveLast(t.root), t.at("/b/z"));

    std::vector<std::string> paths;
    for (int i = 0; i < 8; i++) paths.push_back("/d" + std::to_string(i) + "/e");
    Tree p(paths);  // line i holds d<i> and its e
    ASSERT_EQ(lastLineOf(p.root), 7);
    dirnode *e5 = p.at("/d5/e");
    EXPECT_EQ(movePageForward(e5, 20, 7), p.at("/d7"));
    EXPECT_EQ(movePageForward(p.root, 20, 7), p.at("/d7"));
    EXPECT_EQ(movePageBackward(e5, 20), p.root);
    EXPECT_EQ(moveHalfPageDown(p.at("/d1"), 6, 7), p.at("/d4"));
    EXPECT_EQ(moveHalfPageUp(e5, 6), p.at("/d2"));
    EXPECT_EQ(moveHalfPageUp(e5, 20), p.root);
}

TEST(TreeMoves, LocalStepsMatchWalksFromTop) {
    std::mt19937 rng(11);
    std::vector<std::string> paths;
    for (int i = 0; i < 250; i++) {
        std::string p;
        int depth = 1 + rng() % 5;
        for (int d = 0; d < depth; d++) p += "/" + std::string(1, 'a' + rng() % 4);
        paths.push_back(p);
    }
    Tree t(paths);
    std::vector<dirnode *> all;
    displayOrder(t.root, all);
    // Starting at 5 leaves the top node, index 0, unfolded.
    for (size_t i = 5; i < all.size(); i += 7)
        if (all[i]->size > 0) all[i]->fold = 1;
    // Setting fold directly leaves the old line numbers in place, so the layout is redone and the
    // list collected again without the hidden nodes.
    t.relayout();
    all.clear();
    displayOrder(t.root, all);
    for (dirnode *n : all) {
        EXPECT_EQ(getNodePrev(n), prevByLines(n)) << nameOf(n);
        EXPECT_EQ(getNodeCursUpNatural(n, 0), upByWalk(n)) << nameOf(n);
        EXPECT_EQ(getNodeCursDownNatural(n, 0), downByWalk(n)) << nameOf(n);
        // At the last node getNodeNext gives null, where nextInOrder gives the node itself.
        EXPECT_EQ(getNodeNext(n), n == all.back() ? nullptr : nextInOrder(n)) << nameOf(n);
    }
}

}  // namespace
