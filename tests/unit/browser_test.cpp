// The browser's search field, driven as the key loop drives it.
#include "views/browser.h"

#include <gtest/gtest.h>
#include <string.h>

#include "tree/treefold.h"
#include "treefixture.h"

namespace {

/* The search field driven as the key loop drives it. */
struct Field {
    // The braces zero the record, so each test starts in navigate mode with an empty pattern.
    browser_state win{};
    // Bound to this object's own win; a copied Field would still refer to the original's count.
    int &used = win.used;
    explicit Field(dirnode *cursor) {
        win.cursor = cursor;
        win.ignoreCase = 1;
    }
    void type(const std::string &keys) {
        for (char k : keys) {
            // Only the first slash or question mark opens the field. In "/usr/lo" the second slash
            // arrives with searchMode set and becomes part of the pattern.
            if (!win.searchMode && (k == '/' || k == '?'))
                searchEnter(&win, k);
            else
                searchAddChar(&win, (unsigned char)k);
        }
    }
};

const std::vector<std::string> usrTree = {"/usr/local", "/usr/lib", "/opt/usr/lock"};

// Each added key searches onward from the cursor: "/l" lands on lock, then "o" moves on to
// /usr/local although lock matches too. A key without a match, as in "/lox", leaves the cursor
// where it was.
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
    // "usr" wraps round to /opt/usr; from "usr/" on, the part after the slash is matched against
    // children of a usr directory.
    EXPECT_EQ(visited, (std::vector<std::string>{"/opt/usr", "/usr", "/opt/usr", "/opt/usr/lock",
                                                 "/usr/lib", "/usr/local"}));
    f.win.cursor = t.root;
    searchRepeat(&f.win);
    EXPECT_EQ(nameOf(f.win.cursor), "/opt/usr/lock");
    searchRepeat(&f.win);
    EXPECT_EQ(nameOf(f.win.cursor), "/usr/local");
}

// Folding /usr hides lib and local, so lock is the sole match left and repeating wraps back to it.
TEST(TreeFind, FoldedNodesAreSkipped) {
    Tree t(usrTree);
    int lastLine = 0;
    setFold(t.at("/usr"), 1, &lastLine);
    Field f(t.root);
    f.type("/l");
    EXPECT_EQ(nameOf(f.win.cursor), "/opt/usr/lock");
    searchRepeat(&f.win);
    EXPECT_EQ(nameOf(f.win.cursor), "/opt/usr/lock");
}

// With just two directories named usr, either direction reaches the other one; lib has no
// namesake, so the cursor stays.
TEST(TreeFind, SameNameSearchWraps) {
    Tree t(usrTree);
    Field f(t.at("/opt/usr"));
    sameNameSearch(&f.win, 1);
    EXPECT_EQ(nameOf(f.win.cursor), "/usr");
    sameNameSearch(&f.win, 1);
    EXPECT_EQ(nameOf(f.win.cursor), "/opt/usr");
    sameNameSearch(&f.win, 0);
    EXPECT_EQ(nameOf(f.win.cursor), "/usr");
    f.win.cursor = t.at("/usr/lib");
    sameNameSearch(&f.win, 0);
    EXPECT_EQ(nameOf(f.win.cursor), "/usr/lib");
}

TEST(TreeFind, EditingTheField) {
    Tree t(usrTree);
    Field f(t.root);
    f.type("/l");
    searchDelete(&f.win);
    EXPECT_STREQ(f.win.search, "/");
    EXPECT_EQ(f.win.searchMode, 1);
    // Deleting the opening slash closes the field, and repeating an empty pattern then moves
    // nothing.
    searchDelete(&f.win);
    EXPECT_EQ(f.win.searchMode, 0);
    dirnode *before = f.win.cursor;
    searchRepeat(&f.win);
    EXPECT_EQ(f.win.cursor, before);

    // A remembered pattern is shortened by a delete key in navigate mode too.
    f.type("/lo");
    f.win.searchMode = 0;
    searchDelete(&f.win);
    EXPECT_STREQ(f.win.search, "/l");
    EXPECT_EQ(f.win.searchMode, 0);

    f.type("/");
    f.type(std::string(300, 'k'));
    // Keys past 255 characters, opening slash included, are dropped, which keeps index 255 for the
    // terminator.
    EXPECT_EQ(f.used, 255);
    EXPECT_EQ(strlen(f.win.search), 255u);
    EXPECT_EQ(f.win.search[255], '\0');
}

}  // namespace
