// The full-screen chooser's page arithmetic, key handling and layout, without a terminal.
#include "views/chooser.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <string>
#include <vector>

#include "base/match.h"
#include "namesets.h"
#include "records/Text.h"
#include "records/ZubStack.h"
#include "records/nameset.h"
#include "views/keys.h"

namespace {

/* The columns the visible part of path takes. */
int chooserVisibleLength(const char *path, int shift, int column, int columns) {
    size_t start;
    int pad, used;
    chooserVisiblePart(path, shift, column, columns, &start, &pad, &used);
    return used;
}

struct Chooser : ::testing::Test {
    nameset *list = namesetNew();
    chooser_state d;

    void TearDown() override { freeNameset(list, 1); }

    // n paths named /p000 .. on a terminal of lines x columns, drawn once.
    void open(int n, int lines, int useNumbers, int columns = 80) {
        freeNameset(list, 1);
        list = namesetNew();
        for (int i = 0; i < n; i++) {
            char path[16];
            snprintf(path, sizeof path, "/p%03d", i);
            addToNamesetArray(textNew(path), list);
        }
        chooserInit(&d, list, NULL, 1, useNumbers);
        chooserSetScreen(&d, lines, columns);
        chooserPreparePage(&d, 1);
    }
    // What the key loop does: the key, then the drawing settles the page.
    int key(int k) {
        int action = chooserKey(&d, k);
        chooserPreparePage(&d, 0);
        return action;
    }
    // Keys until the first that finishes; the result, or -99 when none finished.
    int keys(const std::vector<int> &ks) {
        for (int k : ks)
            if (key(k) == CHOOSER_FINISH) return chooserResult(&d);
        return -99;
    }
};

TEST_F(Chooser, PagesOfFiftyWithLetters) {
    open(50, 25, 0);
    EXPECT_EQ(22, d.scrollWinHeight);
    EXPECT_EQ(22, d.pageSize);
    struct {
        int key, first, last, topRow, page;
    } steps[] = {
        {0, 28, 49, 0, 3},             // opens on the last page
        {'w', 6, 27, 0, 2},            // page up
        {ZUB_KEY_UP, 0, 5, 16, 1},     // six entries on the bottom six rows
        {ZUB_KEY_PPAGE, 0, 5, 16, 1},  // nothing above the first page
        {'x', 6, 27, 0, 2},
        {ZUB_KEY_NPAGE, 28, 49, 0, 3},
        {'z', 28, 49, 0, 3},  // nothing below the last page
    };
    for (const auto &s : steps) {
        if (s.key) key(s.key);
        EXPECT_EQ(s.first, d.firstShown) << "after key " << s.key;
        EXPECT_EQ(s.last, d.lastShown) << "after key " << s.key;
        EXPECT_EQ(s.topRow, d.topRow) << "after key " << s.key;
        EXPECT_EQ(s.page, chooserCurrentPage(&d));
        EXPECT_EQ(3, chooserPageCount(&d));
    }
    // Letters count from the first entry on the page.
    EXPECT_EQ(29, keys({'a'}));
}

TEST_F(Chooser, PageDownPastTheEndSettlesOnTheLastFullPage) {
    open(30, 25, 0);
    key('w');  // 0 .. 7
    EXPECT_EQ(7, d.lastShown);
    key('x');
    EXPECT_EQ(8, d.firstShown);
    EXPECT_EQ(29, d.lastShown);
    EXPECT_EQ(0, d.topRow);
}

TEST_F(Chooser, ResizeKeepsTheLastShownEntry) {
    open(50, 25, 0);
    key('w');  // 6 .. 27
    chooserSetScreen(&d, 13, 80);
    chooserPreparePage(&d, 1);
    EXPECT_EQ(10, d.pageSize);
    EXPECT_EQ(18, d.firstShown);
    EXPECT_EQ(27, d.lastShown);
    // Too small to draw: only leaving keys do anything.
    chooserSetScreen(&d, 3, 80);
    EXPECT_EQ(0, d.pageSize);
    EXPECT_EQ(CHOOSER_REDRAW, key('a'));
    EXPECT_EQ(CHOOSER_REDRAW, key('w'));
    EXPECT_EQ(-1, keys({27}));
}

TEST_F(Chooser, NumbersOnATallTerminal) {
    struct {
        std::vector<int> keys;
        int result;
    } cases[] = {
        {{'1', '2'}, 12},                    // 1 waits for a second digit
        {{'7'}, 7},                          // no label 70 .. 79 on a page of 50
        {{'4', '9'}, 49},                    // 4 could begin 40 .. 49
        {{'0', '5'}, 5},                     // 0 never finishes at once
        {{'1', 13}, 1},                      // Enter keeps the typed digit
        {{13}, -1},                          // Enter alone
        {{'1', 27}, -1},                     // Esc forgets the typed digit
        {{'1', 3}, -1},                      // so does Ctrl-C
        {{'1', 8, '2', '3'}, 23},            // Backspace removes the digit
        {{127, ZUB_KEY_BACKSPACE, '9'}, 9},  // nothing to remove
        {{'b'}, 2},                          // letters still work
        {{'1', 'b'}, 1},                     // typed digits win over a letter
    };
    for (const auto &c : cases) {
        open(50, 120, 1);
        EXPECT_EQ(117, d.scrollWinHeight);
        EXPECT_EQ(99, d.pageSize);
        EXPECT_EQ(0, d.firstShown);
        EXPECT_EQ(49, d.lastShown);
        EXPECT_EQ(c.result, keys(c.keys)) << "keys starting " << c.keys[0];
    }
}

TEST_F(Chooser, DigitsOnShortPages) {
    // Nine entries or fewer on the page: any single digit finishes.
    open(9, 25, 1);
    EXPECT_EQ(-1, keys({'0'}));  // labels no entry: no choice
    open(5, 25, 1);
    EXPECT_EQ(-1, keys({'8'}));  // beyond the page: no choice
    // 20 entries: 2 still waits (20), 3 cannot begin any label.
    open(20, 25, 1);
    EXPECT_EQ(3, keys({'3'}));
    open(20, 25, 1);
    EXPECT_EQ(CHOOSER_REDRAW, key('2'));
    // 19 entries: no label begins with 2 and has two digits.
    open(19, 25, 1);
    EXPECT_EQ(2, keys({'2'}));
}

TEST_F(Chooser, ChoicesOffThePageAreNotMade) {
    // The first page of 50 at 22 a page holds 6 entries: g would be the first entry of the
    // next page, and 7 the same; neither was on the screen.
    open(50, 25, 0);
    key('w');
    key('w');
    EXPECT_EQ(5, d.lastShown);
    EXPECT_EQ(CHOOSER_REDRAW, key('g'));
    EXPECT_EQ(6, keys({'f'}));
    open(50, 25, 1);
    key('w');
    key('w');
    EXPECT_EQ(-1, keys({'7'}));
    open(50, 25, 1);
    key('w');
    key('w');
    EXPECT_EQ(-1, keys({'0'}));  // 0 would be the entry before the page
}

TEST_F(Chooser, LettersBeyondTheListAreaWait) {
    open(50, 8, 0);  // five rows
    EXPECT_EQ(CHOOSER_REDRAW, key('f'));
    EXPECT_EQ(CHOOSER_REDRAW, key('v'));
    EXPECT_EQ(50, keys({'e'}));  // 45 + 5
}

TEST_F(Chooser, SidewaysScrolling) {
    addToNamesetArray(textNew(std::string(100, 'a').c_str()), list);
    addToNamesetArray(textNew("/short"), list);
    chooserInit(&d, list, NULL, 0, 0);
    chooserSetScreen(&d, 25, 80);
    chooserPreparePage(&d, 1);
    EXPECT_EQ(100, d.maxLen);
    struct {
        int key, shift;
    } steps[] = {
        {',', 0},  {ZUB_KEY_LEFT, 0}, {'.', 1},          {ZUB_KEY_RIGHT, 2},
        {'>', 12}, {']', 22},         {'<', 12},         {'[', 2},
        {'[', 0},  {5, 60},           {'>', 70},         {'>', 80},
        {'>', 90}, {'>', 100},        {'.', 100},        {ZUB_KEY_RIGHT, 100},
        {1, 0},    {ZUB_KEY_END, 60}, {ZUB_KEY_HOME, 0},
    };
    for (const auto &s : steps) {
        key(s.key);
        EXPECT_EQ(s.shift, d.shift) << "after key " << s.key;
    }
    d.shift = 5;
    key('<');
    EXPECT_EQ(0, d.shift);
    // Short paths: the limit is 32, and Ctrl-E never goes below 0.
    nameset *shortList = namesetNew();
    addToNamesetArray(textNew("/a"), shortList);
    chooserInit(&d, shortList, NULL, 0, 0);
    chooserSetScreen(&d, 25, 80);
    EXPECT_EQ(32, d.maxLen);
    key(5);
    EXPECT_EQ(0, d.shift);
    freeNameset(shortList, 1);
}

TEST(ChooserLayout, VisibleTextLeavesTheLastColumnEmpty) {
    std::string path(100, 'x');
    struct {
        int shift, column, columns, visible;
    } cases[] = {
        {0, 2, 80, 77},                    // letters: columns 2 .. 78
        {0, 3, 80, 76},                    // numbers: columns 3 .. 78
        {60, 2, 80, 40},                   // after Ctrl-E the tail fits
        {99, 3, 80, 1},  {100, 3, 80, 0},  // no longer than shift: label only
        {0, 3, 4, 0},                      // no room at all
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.visible, chooserVisibleLength(path.c_str(), c.shift, c.column, c.columns))
            << "shift " << c.shift << " column " << c.column;
    EXPECT_EQ(2, chooserTextColumn(0));
    EXPECT_EQ(3, chooserTextColumn(1));
    EXPECT_TRUE(chooserMarkerFits(76, 80));
    EXPECT_FALSE(chooserMarkerFits(77, 80));
}

// In a UTF-8 locale shift, room and the scroll limit are screen columns.
TEST(ChooserLayout, Utf8PathsCountScreenColumns) {
    std::string saved = setlocale(LC_CTYPE, nullptr);
    if (!setlocale(LC_CTYPE, "en_US.UTF-8")) GTEST_SKIP() << "no en_US.UTF-8 locale";
    std::string wide;
    for (int i = 0; i < 50; i++) wide += "\xe6\x97\xa5";  // 100 columns, 150 bytes
    struct {
        int shift, column, columns, visible;
    } cases[] = {
        {0, 2, 80, 76},   // 77 columns of room hold 38 wide characters
        {0, 3, 80, 76},   // 76 hold 38 too
        {1, 2, 80, 77},   // a blank for the half scrolled out, then 38
        {60, 2, 80, 40},  // after Ctrl-E the tail fits
        {100, 3, 80, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.visible, chooserVisibleLength(wide.c_str(), c.shift, c.column, c.columns))
            << "shift " << c.shift << " column " << c.column;
    nameset *list = namesetNew();
    addToNamesetArray(textNew(wide.c_str()), list);
    addToNamesetArray(textNew("/bad\x80"), list);
    EXPECT_EQ(100, maxLength(list));
    freeNameset(list, 1);
    setlocale(LC_CTYPE, saved.c_str());
}

TEST(ChooserLayout, Labels) {
    struct {
        int useNumbers, k;
        const char *label;
    } cases[] = {
        {1, 0, " 1 "}, {1, 8, " 9 "}, {1, 9, "10 "}, {1, 98, "99 "}, {0, 0, "a "}, {0, 21, "v "},
    };
    char buf[8];
    for (const auto &c : cases) {
        chooserLabel(c.useNumbers, c.k, buf);
        EXPECT_STREQ(c.label, buf);
    }
}

TEST(ChooserLayout, ScrollLimitOfNullArguments) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(32, maxLength(NULL));
    EXPECT_EQ(32, maxLengthStack(NULL));
    EXPECT_EQ(
        "Zub: error in maxLength(), list == NULL\n"
        "Zub: error in maxLengthStack(), s == NULL\n",
        testing::internal::GetCapturedStderr());
}

// A full ring of 4 with lastadded 1 and current 0, opened in d on 25 x 80: shown oldest
// first, slots 2, 3, 0, 1.
ZubStack *openRing(chooser_state *d, int useNumbers) {
    ZubStack *stack = ZubStackNew(4);
    for (const char *p : {"/s0", "/s1", "/s2", "/s3"}) addToZubStackDir(textNew(p), stack);
    ZubStackSetLastadded(1, stack);
    ZubStackSetCurrent(0, stack);
    chooserInit(d, NULL, stack, 0, useNumbers);
    chooserSetScreen(d, 25, 80);
    chooserPreparePage(d, 1);
    return stack;
}

TEST(ChooserStack, ChoiceMapsBackToTheSlot) {
    struct {
        int key, slot;
    } cases[] = {{'d', 1}, {'a', 2}, {'c', 0}, {'4', 1}, {'9', -1}, {27, -1}};
    for (const auto &c : cases) {
        chooser_state d;
        ZubStack *stack = openRing(&d, c.key >= '0' && c.key <= '9');
        EXPECT_EQ(2, d.stackStart);
        int slot;
        EXPECT_STREQ("/s2", chooserEntry(&d, 0, &slot));
        EXPECT_EQ(2, slot);
        EXPECT_STREQ("/s1", chooserEntry(&d, 3, &slot));
        EXPECT_EQ(1, slot);
        EXPECT_EQ(CHOOSER_FINISH, chooserKey(&d, c.key));
        EXPECT_EQ(c.slot, chooserResult(&d)) << "key " << c.key;
        EXPECT_EQ(c.slot >= 0 ? c.slot : 0, ZubStackGetCurrent(stack));
        freeZubStack(stack, 1);
    }
}

TEST(ChooserStack, FirstSlot) {
    struct {
        int maxsize, size, lastadded, first;
    } cases[] = {
        {4, 4, 1, 2},   // full ring: after the newest
        {4, 4, 3, 0},   // newest in the last slot
        {10, 3, 2, 0},  // not full: slot 0 is the oldest
        {4, 4, -1, 0},
    };
    for (const auto &c : cases) {
        ZubStack *stack = ZubStackNew(c.maxsize);
        for (int i = 0; i < c.size; i++) addToZubStackDir(textNew("/x"), stack);
        ZubStackSetLastadded(c.lastadded, stack);
        EXPECT_EQ(c.first, stackFirstSlot(stack));
        freeZubStack(stack, 1);
    }
}

// The filter line: what it narrows the entries to, and how choices map back.
struct ChooserFilter : ::testing::Test {
    nameset *list = NULL;
    chooser_state d = {};

    void TearDown() override {
        chooserRelease(&d);
        freeNameset(list, 1);
    }
    void open(const std::vector<std::string> &paths, int lines = 25, int useNumbers = 0) {
        chooserRelease(&d);
        freeNameset(list, 1);
        list = zubtest::setOf(paths);
        chooserInit(&d, list, NULL, 1, useNumbers);
        chooserSetScreen(&d, lines, 80);
        chooserPreparePage(&d, 1);
    }
    int key(int k) {
        int action = chooserKey(&d, k);
        chooserPreparePage(&d, 0);
        return action;
    }
    void type(const std::string &text) {
        for (unsigned char c : text) key(c);
    }
    // The display indexes shown, in order.
    std::vector<int> shown() {
        std::vector<int> out;
        for (int i = 0; i < d.count; i++) out.push_back(d.shown ? d.shown[i] : i);
        return out;
    }
};

const std::vector<std::string> samples = {
    "/home/ann/Src",    // 0
    "/home/bob/src",    // 1
    "/opt/lib/SRC",     // 2
    "/home/ann/docs",   // 3
    "/var/a[1]",        // 4
    "/tmp/x*y",         // 5
    "/home/bob/tests",  // 6
};

TEST_F(ChooserFilter, NarrowsToTheEntriesThatContainTheText) {
    struct {
        const char *filter;
        std::vector<int> shown;
    } cases[] = {
        // Plain text anywhere in the path, letters folded as the search folds them
        {"src", {0, 1, 2}},
        {"SrC", {0, 1, 2}},
        {"ann/", {0, 3}},
        {"/home/", {0, 1, 3, 6}},
        {"", {0, 1, 2, 3, 4, 5, 6}},
        {"zzz", {}},
        // Wildcards as in a fragment
        {"b?b", {1, 6}},
        {"home*src", {0, 1}},
        {"[ab][on][bn]/", {0, 1, 3, 6}},
        {"x*y", {5}},
        // Escapes: the special characters themselves
        {"\\[1", {4}},
        {"\\*", {5}},
        // A backslash at the end escapes nothing yet; an unclosed set matches nothing
        {"ann\\", {0, 3}},
        {"a[1", {}},
    };
    for (const auto &c : cases) {
        open(samples);
        EXPECT_EQ(CHOOSER_REDRAW, key('/'));
        type(c.filter);
        EXPECT_EQ(c.shown, shown()) << "filter " << c.filter;
        EXPECT_EQ((int)samples.size(), d.total);
        EXPECT_STREQ(c.filter, d.filter);
    }
}

// The samples that contain text as the matcher reads it (a backslash at the end escapes
// nothing yet), tested one by one.
std::vector<int> containing(std::string text) {
    size_t escapes = text.size() - (text.find_last_not_of('\\') + 1);
    if (escapes % 2) text.pop_back();
    std::vector<int> out;
    for (size_t i = 0; i < samples.size(); i++)
        if (dd_match(samples[i].c_str(), ("*" + text + "*").c_str(), 1)) out.push_back((int)i);
    return out;
}

// Each key narrows from what is shown when it can; whatever the edits, what is shown is
// what testing every entry against the text would show.
TEST_F(ChooserFilter, EditsShowWhatTheTextAloneWould) {
    struct {
        std::vector<int> keys;
        const char *filter;
    } cases[] = {
        {{'s', 'r', 'c', 'x', 8}, "src"},          // a key back widens again
        {{'a', '[', 'n', ']', 'n'}, "a[n]n"},      // a set closed later
        {{'[', 'a', 'b', 127, ']', 'n'}, "[a]n"},  // edited inside a set
        {{'\\', '*', 'y'}, "\\*y"},                // an escape completed
        {{'b', 'o', 'b', ZUB_KEY_BACKSPACE, ZUB_KEY_BACKSPACE, 'b'}, "bb"},
        {{8, 8, 'o'}, "o"},                                      // nothing to take back
        {{'[', 'o', ']', 'b', '[', '!', 'z', ']'}, "[o]b[!z]"},  // closed sets narrow on
        {{'[', 'b', '\\', ']', 's', ']', '/'}, "[b\\]s]/"},      // an escaped ']' closes none
        {{'[', ']', 'a', ']', 'n'}, "[]a]n"},                    // "[]" is an empty set
        {{'a', 0xC3, 0x84, 8, 8, 'n'}, "an"},                    // bytes of one character
    };
    for (const auto &c : cases) {
        open(samples);
        key('/');
        std::string typed;
        for (int k : c.keys) {
            key(k);
            if (k == 8 || k == 127 || k == ZUB_KEY_BACKSPACE) {
                if (!typed.empty()) typed.pop_back();
            } else {
                typed += (char)k;
            }
            EXPECT_EQ(containing(typed), shown()) << "after \"" << typed << "\"";
        }
        EXPECT_STREQ(c.filter, d.filter);
    }
}

TEST_F(ChooserFilter, EscEnterAndReopening) {
    open(samples);
    key('/');
    type("bob");
    EXPECT_EQ(2, d.count);
    EXPECT_EQ(CHOOSER_REDRAW, key(ZUB_KEY_ESC));  // drops the filter, the chooser stays
    EXPECT_EQ(0, d.filtering);
    EXPECT_STREQ("", d.filter);
    EXPECT_EQ(7, d.count);
    EXPECT_EQ(6, d.lastShown);

    key('/');
    type("ann");
    EXPECT_EQ(CHOOSER_REDRAW, key(ZUB_KEY_RETURN));  // closes the line, keeps the list
    EXPECT_EQ(0, d.filtering);
    EXPECT_EQ(2, d.count);
    EXPECT_EQ(CHOOSER_REDRAW, key('s'));  // a letter again, but no entry s on the page
    key('/');                             // the text is kept
    EXPECT_EQ(1, d.filtering);
    type("/d");
    EXPECT_EQ(std::vector<int>{3}, shown());
    // Keys that are no text act as without the line.
    open(std::vector<std::string>(50, "/same"));
    key('/');
    key('s');
    EXPECT_EQ(28, d.firstShown);
    key(ZUB_KEY_PPAGE);
    EXPECT_EQ(6, d.firstShown);
    EXPECT_EQ(CHOOSER_FINISH, key(ZUB_CTRL('c')));
    EXPECT_EQ(-1, chooserResult(&d));
}

// 60 paths: /a000, /b001, /a002, ... ; "b" keeps the odd ones, 30 of them.
TEST_F(ChooserFilter, ChoicesMapBackToTheWholeList) {
    std::vector<std::string> paths;
    for (int i = 0; i < 60; i++) {
        char p[16];
        snprintf(p, sizeof p, "/%c%03d", i % 2 ? 'b' : 'a', i);
        paths.push_back(p);
    }
    struct {
        std::vector<int> keys;
        int useNumbers, result;
    } cases[] = {
        // The narrowed list opens on its last page, 8 .. 29 of 30: a is its ninth entry
        {{'a'}, 0, 18},         // /b017, position 18 of the whole list
        {{'v'}, 0, 60},         // /b059
        {{'w', 'a'}, 0, 2},     // page 1 of the narrowed list: /b001
        {{'w', 'h'}, 0, 16},    // /b015, its last entry
        {{'w', 'i'}, -1, -99},  // nothing there: keeps waiting
        {{'2', '2'}, 1, 60},    // numbers count the same way
        {{'w', '3'}, 1, 6},
        {{'1', ZUB_KEY_RETURN}, 1, 18},
        {{ZUB_KEY_RETURN}, 0, -1},  // Enter alone still aborts
    };
    for (const auto &c : cases) {
        open(paths, 25, c.useNumbers > 0);
        key('/');
        key('b');
        key(ZUB_KEY_RETURN);
        EXPECT_EQ(30, d.count);
        EXPECT_EQ(2, chooserPageCount(&d));
        EXPECT_STREQ("/b017", chooserEntry(&d, 8, NULL));
        int result = -99;
        for (int k : c.keys)
            if (key(k) == CHOOSER_FINISH) {
                result = chooserResult(&d);
                break;
            }
        EXPECT_EQ(c.result, result) << "keys starting " << c.keys[0];
    }
}

TEST_F(ChooserFilter, AnEmptyListStaysAndLeavesWithoutAChoice) {
    open(samples);
    key('/');
    type("nowhere");
    EXPECT_EQ(0, d.count);
    EXPECT_EQ(1, chooserCurrentPage(&d));
    EXPECT_EQ(1, chooserPageCount(&d));
    EXPECT_GT(d.firstShown, d.lastShown);  // nothing to draw
    EXPECT_EQ(CHOOSER_REDRAW, key(ZUB_KEY_RETURN));
    EXPECT_EQ(CHOOSER_REDRAW, key('a'));
    EXPECT_EQ(CHOOSER_FINISH, key(ZUB_KEY_RETURN));
    EXPECT_EQ(-1, chooserResult(&d));
    open(samples, 25, 1);
    key('/');
    type("nowhere");
    key(ZUB_KEY_RETURN);
    EXPECT_EQ(CHOOSER_FINISH, key('1'));
    EXPECT_EQ(-1, chooserResult(&d));
}

TEST_F(ChooserFilter, OpeningForgetsTypedDigits) {
    std::vector<std::string> paths(30, "/x");
    open(paths, 25, 1);
    EXPECT_EQ(CHOOSER_REDRAW, key('1'));
    key('/');
    EXPECT_STREQ("", d.typed);
    key(ZUB_KEY_RETURN);
    EXPECT_EQ(CHOOSER_FINISH, key(ZUB_KEY_RETURN));
    EXPECT_EQ(-1, chooserResult(&d));
}

// The ring of openRing (slots 2, 3, 0, 1 from the top), narrowed to /s1 and /s3.
TEST(ChooserStack, AFilteredChoiceMapsBackToTheSlot) {
    struct {
        int key, slot;
    } cases[] = {{'a', 3}, {'b', 1}, {'c', -99}, {'1', 3}, {'2', 1}, {'3', -1}};
    for (const auto &c : cases) {
        chooser_state d;
        ZubStack *stack = openRing(&d, c.key >= '0' && c.key <= '9');
        for (int k : std::vector<int>{'/', '[', '1', '3', ']', ZUB_KEY_RETURN}) chooserKey(&d, k);
        chooserPreparePage(&d, 0);
        int slot;
        EXPECT_STREQ("/s3", chooserEntry(&d, 0, &slot));
        EXPECT_EQ(3, slot);
        int result = chooserKey(&d, c.key) == CHOOSER_FINISH ? chooserResult(&d) : -99;
        EXPECT_EQ(c.slot, result) << "key " << c.key;
        EXPECT_EQ(c.slot >= 0 ? c.slot : 0, ZubStackGetCurrent(stack));
        chooserRelease(&d);
        freeZubStack(stack, 1);
    }
}

}  // namespace
