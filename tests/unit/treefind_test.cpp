#include "treefind.h"

#include <gtest/gtest.h>

#include "treedraw.h"
#include "treefixture.h"
#include "treefold.h"
#include "treemoves.h"

namespace {

/* The search field driven as the key loop drives it. */
struct Field {
    zub_cwin win{};
    int used = 0;
    explicit Field(dirnode *cursor) { win.cursor = cursor; }
    void type(const std::string &keys) {
        for (char k : keys) {
            if (!win.searchMode && (k == '/' || k == '?'))
                searchEnter(&win, k, &used);
            else
                searchAddChar(&win, (unsigned char)k, &used, 1);
        }
    }
};

const std::vector<std::string> usrTree = {"/usr/local", "/usr/lib", "/opt/usr/lock"};

TEST(TreeFind, MatchTest) {
    Tree t(usrTree);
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

TEST(TreeFind, IncrementalSearch) {
    struct {
        const char *keys, *lands;
    } rows[] = {
        {"/l", "/opt/usr/lock"}, {"/lo", "/usr/local"}, {"/lox", "/usr/local"},
        {"?l", "/usr/local"},    {"/u", "/opt/usr"},    {"/usr/lo", "/usr/local"},
        {"/nothing", "/"},       {"?nothing", "/"},
    };
    for (auto &r : rows) {
        Tree t(usrTree);
        Field f(t.root);
        f.type(r.keys);
        EXPECT_EQ(nameOf(f.win.cursor), r.lands) << r.keys;
        EXPECT_STREQ(f.win.search, r.keys);
    }
}

TEST(TreeFind, SubdirPatternStepsAndRepeat) {
    Tree t(usrTree);
    Field f(t.root);
    std::vector<std::string> visited;
    f.type("/");
    for (char k : std::string("usr/lo")) {
        f.type(std::string(1, k));
        visited.push_back(nameOf(f.win.cursor));
    }
    EXPECT_EQ(visited, (std::vector<std::string>{"/opt/usr", "/usr", "/opt/usr", "/opt/usr/lock",
                                                 "/usr/lib", "/usr/local"}));
    f.win.cursor = t.root;
    searchRepeat(&f.win, f.used, 1);
    EXPECT_EQ(nameOf(f.win.cursor), "/opt/usr/lock");
    searchRepeat(&f.win, f.used, 1);
    EXPECT_EQ(nameOf(f.win.cursor), "/usr/local");
}

TEST(TreeFind, FoldedNodesAreSkipped) {
    Tree t(usrTree);
    int lastLine = 0;
    setFold(t.at("/usr"), 1, &lastLine);
    Field f(t.root);
    f.type("/l");
    EXPECT_EQ(nameOf(f.win.cursor), "/opt/usr/lock");
    searchRepeat(&f.win, f.used, 1);
    EXPECT_EQ(nameOf(f.win.cursor), "/opt/usr/lock");
}

TEST(TreeFind, SameNameSearchWraps) {
    Tree t(usrTree);
    Field f(t.at("/opt/usr"));
    sameNameSearch(&f.win, 1, 1);
    EXPECT_EQ(nameOf(f.win.cursor), "/usr");
    sameNameSearch(&f.win, 1, 1);
    EXPECT_EQ(nameOf(f.win.cursor), "/opt/usr");
    sameNameSearch(&f.win, 0, 1);
    EXPECT_EQ(nameOf(f.win.cursor), "/usr");
    f.win.cursor = t.at("/usr/lib");
    sameNameSearch(&f.win, 0, 1);
    EXPECT_EQ(nameOf(f.win.cursor), "/usr/lib");
}

TEST(TreeFind, EditingTheField) {
    Tree t(usrTree);
    Field f(t.root);
    f.type("/l");
    searchDelete(&f.win, &f.used);
    EXPECT_STREQ(f.win.search, "/");
    EXPECT_EQ(f.win.searchMode, 1);
    searchDelete(&f.win, &f.used);
    EXPECT_EQ(f.win.searchMode, 0);
    dirnode *before = f.win.cursor;
    searchRepeat(&f.win, f.used, 1);
    EXPECT_EQ(f.win.cursor, before);

    // A remembered pattern is shortened by a delete key in navigate mode too.
    f.type("/lo");
    f.win.searchMode = 0;
    searchDelete(&f.win, &f.used);
    EXPECT_STREQ(f.win.search, "/l");
    EXPECT_EQ(f.win.searchMode, 0);

    f.type("/");
    f.type(std::string(300, 'k'));
    EXPECT_EQ(f.used, 255);
    EXPECT_EQ(strlen(f.win.search), 255u);
    EXPECT_EQ(f.win.search[255], '\0');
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
        n = prevNodeCiclic(n);
        back.push_back(n);
    } while (n != t.root);
    std::vector<dirnode *> expect(all.rbegin(), all.rend() - 1);
    expect.push_back(t.root);
    EXPECT_EQ(back, expect);
}

}  // namespace
