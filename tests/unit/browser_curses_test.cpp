// Drawing the browser's record into curses pads on /dev/null, read back with mvwinnstr.
#include <gtest/gtest.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "screens/browser_draw.h"
#include "screens/colors.h"
#include "tree/treefold.h"
#include "treefixture.h"
#include "views/browser.h"

namespace {

/* The browser's record and its pads, as the key loop keeps them. */
struct View : browser_state {
    WINDOW *scrollWin;
    WINDOW *inputWin;
};
View cwin;

void resetTreeView() { browserResetView(&cwin); }
/* One drawing as the key loop makes it: the record is settled, then drawn. */
void dataRefresh(int ydiff, int reset) {
    browserSettleView(&cwin, ydiff, reset);
    drawBrowser(&cwin, cwin.scrollWin, cwin.inputWin);
}
int treeViewCursorRow() { return cwin.cursorRow; }
int treeViewScrollColumn() { return cwin.scrollColumn; }

/* A curses screen on /dev/null with pads as the browser makes them. */
struct Screen {
    FILE *out, *in;
    SCREEN *screen;
    Screen(int height, const char *term = "xterm") {
        setenv("TERM", term, 1);
        out = fopen("/dev/null", "w");
        in = fopen("/dev/null", "r");
        screen = newterm(nullptr, out, in);
        cwin.height = height;
        cwin.width = COLS;
        cwin.scrollWin = newpad(height, COLS);
        cwin.inputWin = newpad(3, COLS);
        cwin.searchMode = 0;
        cwin.zoomStack = dirnodeNew(nullptr, nullptr, nullptr);
        resetTreeView();
    }
    ~Screen() {
        freeDirnode(cwin.zoomStack, 1);
        endwin();
        delscreen(screen);
        fclose(out);
        fclose(in);
    }
    static std::string row(WINDOW *win, int r) {
        char buf[512];
        mvwinnstr(win, r, 0, buf, getmaxx(win));
        std::string s(buf);
        s.erase(s.find_last_not_of(' ') + 1);
        return s;
    }
};

TEST(TreeDraw, UpdateLineMarksCursorInReverse) {
    Tree t({"/a/x", "/a/y", "/b"});
    Screen scr(20);
    updateLine(cwin.scrollWin, t.root, 0, 0, t.at("/a/x"), 0);
    EXPECT_EQ(Screen::row(cwin.scrollWin, 0), " / -+- a -+-<x>");
    EXPECT_TRUE(mvwinch(cwin.scrollWin, 0, 12) & A_REVERSE);
    EXPECT_TRUE(mvwinch(cwin.scrollWin, 0, 14) & A_REVERSE);
    EXPECT_FALSE(mvwinch(cwin.scrollWin, 0, 10) & A_REVERSE);
    updateLine(cwin.scrollWin, t.root, 1, 1, nullptr, 4);
    EXPECT_EQ(Screen::row(cwin.scrollWin, 1), "|     `- y");
    updateLine(cwin.scrollWin, t.root, 5, 2, nullptr, 0);
    EXPECT_EQ(Screen::row(cwin.scrollWin, 2), "");
}

TEST(TreeDraw, CursorRowFollowsWithinEdges) {
    std::vector<std::string> paths;
    for (int i = 0; i < 60; i++) paths.push_back("/d" + std::to_string(100 + i));
    Tree t(paths);
    Screen scr(20);
    cwin.cursor = t.root->subdirs[30];
    dataRefresh(0, 1);
    EXPECT_EQ(treeViewCursorRow(), 10);
    std::vector<int> down;
    for (int i = 0; i < 10; i++) {
        dirnode *old = cwin.cursor;
        cwin.cursor = old->down;
        dataRefresh(old->y - cwin.cursor->y, 0);
        down.push_back(treeViewCursorRow());
    }
    EXPECT_EQ(down, (std::vector<int>{11, 12, 13, 14, 15, 16, 17, 18, 18, 18}));
    // The cursor's line is drawn on its row, the rows around it are its neighbours.
    EXPECT_EQ(Screen::row(cwin.scrollWin, 18), "    |-<d140>");
    EXPECT_EQ(Screen::row(cwin.scrollWin, 17), "    |- d139");
    int row = treeViewCursorRow();
    for (int i = 0; i < 25; i++) {
        dirnode *old = cwin.cursor;
        cwin.cursor = old->up;
        dataRefresh(old->y - cwin.cursor->y, 0);
        row = treeViewCursorRow();
    }
    EXPECT_EQ(row, 1);
    // Near the top the cursor stands on its own line's row.
    cwin.cursor = t.root;
    dataRefresh(0, 1);
    EXPECT_EQ(Screen::row(cwin.scrollWin, 0), "</>-+- d100");
}

TEST(TreeDraw, SidewaysScrollKeepsCursorCellVisible) {
    std::string path, name(30, 'n');
    for (int i = 0; i < 5; i++) path += "/" + name + std::to_string(i);
    Tree t({path});
    Screen scr(20);
    dirnode *deep = getLastDescendant(t.root);  // x 150
    cwin.cursor = deep;
    dataRefresh(0, 1);
    int need = deep->x + (int)strlen(deep->name) + 3;
    EXPECT_EQ(treeViewScrollColumn(), need - COLS);
    std::string shown = Screen::row(cwin.scrollWin, 0);
    EXPECT_EQ(shown.substr(shown.size() - 1), ">");
    cwin.cursor = deep->parent;  // x 114, right of the offset: it stays
    dataRefresh(0, 0);
    EXPECT_EQ(treeViewScrollColumn(), need - COLS);
    cwin.cursor = deep->parent->parent;  // x 78, left of the offset: its cell's end in view
    dataRefresh(0, 0);
    EXPECT_EQ(treeViewScrollColumn(), 78 + 31 + 3 - COLS);
    cwin.cursor = t.root;
    dataRefresh(0, 0);
    EXPECT_EQ(treeViewScrollColumn(), 0);
}

TEST(TreeDraw, StatusRows) {
    Tree t({"/usr/local", "/usr/lib"});
    Screen scr(20);
    cwin.cursor = t.at("/usr/lib");
    dataRefresh(0, 1);
    EXPECT_EQ(Screen::row(cwin.inputWin, 0), std::string(COLS, '-'));
    EXPECT_EQ(Screen::row(cwin.inputWin, 1), "/usr/lib");
    EXPECT_EQ(Screen::row(cwin.inputWin, 2), "/ = search forward,  ? = search backward,  : = help");
    cwin.searchMode = 1;
    strcpy(cwin.search, "/usr");
    dataRefresh(0, 0);
    EXPECT_EQ(Screen::row(cwin.inputWin, 2), "Search: /usr");
}

TEST(TreeDraw, ColourBoxWithoutColoursIsPlain) {
    Screen scr(20, "vt100");
    ASSERT_FALSE(has_colors());
    colorbox(cwin.scrollWin, ZUB_PAIR_TREE | A_BOLD, 0);
    EXPECT_EQ(getattrs(cwin.scrollWin) & A_COLOR, 0u);
    EXPECT_TRUE(getattrs(cwin.scrollWin) & A_BOLD);
    EXPECT_EQ(getbkgd(cwin.scrollWin) & A_COLOR, 0u);
}

/* A row read back as the text of its wide characters (a wide one fills two cells but is read
 * once), trailing blanks removed. */
std::string wideRow(WINDOW *win, int r) {
    wchar_t wide[512];
    mvwinnwstr(win, r, 0, wide, getmaxx(win));
    char text[2048];
    size_t n = wcstombs(text, wide, sizeof text);
    std::string s(text, n == (size_t)-1 ? 0 : n);
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

// In a UTF-8 locale the lines are drawn as the names read, columns count the screen's cells,
// and a sideways offset never shows half a character.
TEST(TreeDraw, Utf8NamesOnTheScreen) {
    std::string saved = setlocale(LC_CTYPE, nullptr);
    if (!setlocale(LC_CTYPE, "en_US.UTF-8")) GTEST_SKIP() << "no en_US.UTF-8 locale";
    {
        const std::string cjk = "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e";  // 6 columns
        Tree t({"/" + cjk + "/x", "/" + cjk + "/y", "/M\xc3\xbcsik", "/bad\x80/a\033b"});
        Screen scr(20);
        cwin.cursor = t.at("/" + cjk + "/y");
        dataRefresh(0, 1);
        int top = cwin.top;
        std::vector<std::string> rows;
        for (int r = 0; r < 5; r++) rows.push_back(wideRow(cwin.scrollWin, r - top));
        EXPECT_EQ(rows, (std::vector<std::string>{
                            " / -+- M\xc3\xbcsik",
                            "    |- bad\\200 --- a\\033b",
                            "    `- " + cjk + " -+- x",
                            "               `-<y>",  // y under x: the name counts 6 columns
                            "",
                        }));
        EXPECT_EQ(wideRow(cwin.inputWin, 1), "/" + cjk + "/y");
        // Scrolled sideways into a wide character or an escape: blanks for the cut part.
        wclear(cwin.scrollWin);
        updateLine(cwin.scrollWin, t.root, 2, 0, nullptr, 8);
        EXPECT_EQ(wideRow(cwin.scrollWin, 0), " \xe6\x9c\xac\xe8\xaa\x9e -+- x");
        updateLine(cwin.scrollWin, t.root, 1, 1, nullptr, 12);
        EXPECT_EQ(wideRow(cwin.scrollWin, 1), "   --- a\\033b");
        // The search field shows what was typed, escapes included.
        cwin.searchMode = 1;
        strcpy(cwin.search, "/M\xc3\xbc\xc3");
        dataRefresh(0, 0);
        EXPECT_EQ(wideRow(cwin.inputWin, 2), "Search: /M\xc3\xbc\\303");
        cwin.searchMode = 0;
    }
    setlocale(LC_CTYPE, saved.c_str());
}

}  // namespace
