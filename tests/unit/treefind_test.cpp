/*
 * Checks how a pattern is matched against a node and its ancestors, and how the tree is walked
 * backwards in a circle. Both tests build a Tree from a list of paths.
 */
#include "tree/treefind.h"

#include <gtest/gtest.h>

#include "tree/treefold.h"
#include "tree/treemoves.h"
#include "treefixture.h"

namespace {

const std::vector<std::string> usrTree = {"/usr/local", "/usr/lib", "/opt/usr/lock"};

TEST(TreeFind, MatchTest) {
    Tree t(usrTree);
    // A slash ties the pattern to the parent: "usr/" fits the children of usr, not usr itself. The
    // last argument of validSearchDir set to 1 ignores letter case.
    struct {
        const char *pattern, *node;
        int exact, match;
    } rows[] = {
        {"usr", "/usr", 0, 1},          {"us", "/opt/usr", 0, 1},
        {"sr", "/usr", 0, 0},  // names must begin with the pattern
        {"usr/lo", "/usr/local", 0, 1}, {"usr/lo", "/opt/usr/lock", 0, 1},
        {"usr/lo", "/usr/lib", 0, 0},   {"usr/", "/usr/lib", 0, 1},
        {"usr/", "/usr", 0, 0},         {"l*k", "/opt/usr/lock", 0, 1},
        {"LO", "/usr/local", 0, 1},     {"usr", "/usr", 1, 1},
        {"us", "/usr", 1, 0},
    };
    for (auto &r : rows)
        EXPECT_EQ(validSearchDir(r.pattern, t.at(r.node), r.exact, 1), r.match)
            << r.pattern << " " << r.node;
    EXPECT_EQ(validSearchDir("LO", t.at("/usr/local"), 0, 0), 0);
}

TEST(TreeFind, BackwardWalkVisitsEveryNodeOnce) {
    std::vector<std::string> paths;
    for (int i = 0; i < 40; i++)
        paths.push_back("/p" + std::to_string(i % 5) + "/q" + std::to_string(i));
    Tree t(paths);
    std::vector<dirnode *> all;
    displayOrder(t.root, all);
    std::vector<dirnode *> back;
    dirnode *n = t.root;
    do {
        n = prevNodeCyclic(n);
        back.push_back(n);
    } while (n != t.root);
    // The walk starts at the root and wraps to the last node, so the root, first in display order,
    // is left out here and comes last.
    std::vector<dirnode *> expect(all.rbegin(), all.rend() - 1);
    expect.push_back(t.root);
    EXPECT_EQ(back, expect);
}

}  // namespace
