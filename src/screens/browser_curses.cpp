/* The interactive tree browser on the terminal: places the cursor on the current directory,
 * runs the key loop, draws the tree area and the status rows from the browser's record,
 * shows the help pages, follows size changes, and hands back the directory chosen. What a
 * key does lives in browser.cpp; the terminal's set-up and size watching in terminal.cpp. */
#include "screens/browser_curses.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include "base/showtext.h"
#include "base/wfixpath.h"
#include "core/common.h"
#include "screens/browser_draw.h"
#include "screens/colors.h"
#include "screens/terminal.h"
#include "tree/treedraw.h"
#include "tree/treefold.h"
#include "tree/treemodel.h"
#include "views/browser.h"

/* The browser's record and the two pads it is drawn into. */
typedef struct browserScreen {
    browser_state *b;
    WINDOW *scrollWin; /* tree area: b->height rows; NULL on a terminal too small */
    WINDOW *inputWin;  /* status area: 3 rows */
} browserScreen;

static int showHelp(WINDOW *win, int height);
static void followSize(browserScreen *scr);
static void makePads(browserScreen *scr);
static int screenKey(void *screen, int key);
static void screenDraw(void *screen);
static int screenHelp(void *screen);
static void screenResize(void *screen);

// screenKey returns browserKey's result as a plain int and the key loop reads that int with its
// own constants, with no translation between them. A value that differed between the two sets
// would make a key trigger the wrong action, so a mismatch stops the build.
static_assert((int)BROWSER_REDRAW == (int)TERM_KEY_REDRAW &&
                  (int)BROWSER_HELP == (int)TERM_KEY_HELP &&
                  (int)BROWSER_FINISH == (int)TERM_KEY_FINISH,
              "the browser's key actions are the key loop's");

// The record is given the screen size first, because the height of the tree pad is read back from
// it. Failure is not reported here: either pointer may be NULL afterwards, and both callers test
// the two before they draw.
static void makePads(browserScreen *scr) {
    browserSetScreen(scr->b, LINES, COLS);
    scr->scrollWin = scr->b->height > 0 ? newpad(scr->b->height, COLS) : NULL;
    if (scr->scrollWin) scrollok(scr->scrollWin, TRUE);
    scr->inputWin = newpad(3, COLS);
    if (scr->b->flags & GFX_COLOR) {
        colorbox(scr->scrollWin, ZUB_PAIR_TREE | A_BOLD, 0);
        colorbox(scr->inputWin, ZUB_PAIR_STATUS, 0);
    }
}

// The old pads are deleted before makePads overwrites their pointers, which would otherwise leak
// them. termFollowSize comes first because makePads works from LINES and COLS. While a pad is
// missing nothing is drawn, but the browser keeps running.
static void followSize(browserScreen *scr) {
    termFollowSize();
    if (scr->scrollWin) delwin(scr->scrollWin);
    if (scr->inputWin) delwin(scr->inputWin);
    makePads(scr);
    // stdscr goes out before the pads; refreshed after them, it could cover what they show.
    wrefresh(stdscr);
    if (scr->scrollWin && scr->inputWin) {
        browserSettleView(scr->b, 0, 1);
        drawBrowser(scr->b, scr->scrollWin, scr->inputWin);
    }
}

static const char *const helpPage1[] = {
    N_("NAVIGATE MODE:"),
    N_("h or <Left>       go left."),
    N_("j or <Down>       go down."),
    N_("k or <Up>         go up."),
    N_("l or <Right>      go right."),
    N_("* or v or <Space> go forward to dir with same name."),
    N_("# or p or <BS>    go backward to dir with same name."),
    N_("^ or a            go to beginning of line."),
    N_("$ or e            go to end of line."),
    N_("1                 go to root dir."),
    N_("g or G            go to last dir."),
    N_("f                 go page forward."),
    N_("b                 go page backward."),
    N_("u                 go half page up."),
    N_("d                 go half page down."),
    N_("t                 switch centered mode on/off."),
    N_("<Esc> or q        Abort."),
    N_("/                 Search forward."),
    N_("?                 Search backward."),
    N_("n                 Repeat latest / or ? search."),
    N_("<Enter>           Select directory."),
    N_("Press any key."),
};

/* Row 17 stays empty before the last line. */
static const char *const helpPage2[] = {
    N_("SEARCH MODE with wildcard and subdir support:"),
    N_("<Left>            go left."),
    N_("<Down>            go down."),
    N_("<Up>              go up."),
    N_("<Right>           go right."),
    N_("CTRL-v            go forward to dir with same name."),
    N_("CTRL-p            go backward to dir with same name."),
    N_("CTRL-a            go to beginning of line."),
    N_("CTRL-e            go to end of line."),
    N_("CTRL-g            go to last dir."),
    N_("CTRL-f            go page forward."),
    N_("CTRL-b            go page backward."),
    N_("CTRL-u            go half page up."),
    N_("CTRL-d            go half page down."),
    N_("<Esc> or CTRL-x   Abort SEARCH MODE."),
    N_("CTRL-n            Repeat latest / or ? search."),
    N_("<Enter>           Select directory."),
    "",
    N_("Press any key."),
};

static const char *const helpPage3[] = {
    N_("ZOOMING:"),
    N_("z or i or CTRL-i  zoom in."),
    N_("Z or o or CTRL-o  zoom out."),
    N_("c                 condense: fold current level."),
    N_("C                 condense: fold subdir level."),
    N_("w                 condense: fold current and sub levels."),
    N_("y or CTRL-y       uncondense: unfold current and sub levels."),
    N_("r or CTRL-r       uncondense: unfold all directories."),
    N_("-                 fold directory."),
    N_("+ or =            unfold directory."),
    N_("l or <Right>      unfold and go right."),
    N_("Press any key."),
};

// Draws the three pages in turn on the tree pad, each until a key is pressed. The keys that leave
// the first two pages are dropped; the one that leaves the last, or the notice about the height,
// is returned and passes through screenHelp to the key loop.
static int showHelp(WINDOW *win, int height) {
    struct page {
        const char *const *rows;
        int count;
    } pages[] = {
        {helpPage1, (int)(sizeof helpPage1 / sizeof *helpPage1)},
        {helpPage2, (int)(sizeof helpPage2 / sizeof *helpPage2)},
        {helpPage3, (int)(sizeof helpPage3 / sizeof *helpPage3)},
    };
    wclear(win);
    // The longest page, the first, has 22 rows, so 21 are one too few. The height compared is that
    // of the tree area, without the three status rows.
    if (height <= 21) {
        zub_mvwaddstr(win, 0, 0, _("Screenheight must be > 21 for help"));
        prefresh(win, 0, 0, 0, 0, height - 1, COLS - 1);
        return wgetch(stdscr);
    }
    int key = 0;
    for (const page &p : pages) {
        wclear(win);
        for (int row = 0; row < p.count; row++)
            if (p.rows[row][0]) zub_mvwaddstr(win, row, 0, _(p.rows[row]));
        prefresh(win, 0, 0, 0, 0, height - 1, COLS - 1);
        // Keys are read from stdscr because wgetch may refresh the window it reads, and a pad
        // cannot be shown by an ordinary refresh.
        key = wgetch(stdscr);
    }
    return key;
}

// Finds some node on the line, moves to the last one there and has getTreeLine build the text that
// ends with it. A line without nodes draws nothing, so its row stays as drawBrowser cleared it.
void updateLine(WINDOW *win, dirnode *node, int line, int row, dirnode *cursor, int offset) {
    dirnode *first = getAnyNodeInLevel(node, line);
    if (!first) return;
    dirnode *last = getLastNodeInSameLevel(first);
    char text[TREE_LINE_SIZE];
    char *s = getTreeLine(last, line, &line, cursor, 0, text);
    if (!s) return;
    wmove(win, row, 0);
    if (COLS < 2) return;
    /* Offset and room are screen columns: the line is its names' visible form between
     * connectors, and a marker byte is drawn as one bracket. */
    static const char marks[] = {TREE_MARK_OPEN, TREE_MARK_CLOSE, '\0'};
    int skip = offset > 0 ? offset : 0;
    // The last column stays free: the tree pad may scroll, and filling the final cell of its
    // bottom row would push the whole tree up by one row.
    int room = COLS - 1;
    for (const char *p = s; *p && room > 0;) {
        if (*p == TREE_MARK_OPEN || *p == TREE_MARK_CLOSE) {
            // A marker scrolled off to the left still uses up one column of the offset, as it
            // would have taken one on screen.
            if (skip > 0) {
                skip--;
            } else if (*p == TREE_MARK_OPEN) {
                // Reverse video starts before the opening bracket and ends after the closing one,
                // so both brackets are highlighted with the name.
                wattr_on(win, A_REVERSE, NULL);
                waddch(win, '<');
                room--;
            } else {
                waddch(win, '>');
                wattr_off(win, A_REVERSE, NULL);
                room--;
            }
            p++;
            continue;
        }
        // The run reaches to the next marker or the end of the text. It is never empty here, since
        // p stands on neither, so the loop always advances.
        size_t len = strcspn(p, marks);
        int width = showtext_width(p, len);
        // With an offset of 10, a run 8 columns wide is passed over and leaves 2 to skip; a
        // following run of 5 is then drawn from its third column.
        if (skip >= width) {
            skip -= width;
        } else {
            room -= zub_waddwindow(win, p, len, skip, room);
            skip = 0;
        }
        p += len;
    }
    // The room can run out between the two markers; without this the highlight would carry over
    // into the rows drawn next.
    wattr_off(win, A_REVERSE, NULL);
}

void drawBrowser(const browser_state *b, WINDOW *tree, WINDOW *status) {
    dirnode *cursor = b->cursor;
    wclear(tree);
    wclear(status);
    for (int i = 0; i < b->height; i++)
        updateLine(tree, cursor, b->top + i, i, cursor, b->scrollColumn);

    for (int col = 0; col < COLS; col++) {
        wmove(status, 0, col);
        waddch(status, '-');
    }
    char path[ZOOM_PATH_SIZE];
    getZoomedFullPath(b->zoomStack, cursor, path);
    wmove(status, 1, 0);
    zub_waddwindow(status, path, strlen(path), 0, COLS - 1);
    if (b->searchMode) {
        const char *label = _("Search: ");
        wmove(status, 2, 0);
        waddnstr(status, label, -1);
        // The label is measured in columns, not bytes, because a translation may differ in both.
        // With 80 columns and the 8 of the English label, 71 remain for the search text.
        zub_waddwindow(status, b->search, strlen(b->search), 0, COLS - 1 - showtext_columns(label));
    } else {
        zub_mvwaddstr(status, 2, 0, _("/ = search forward,  ? = search backward,  : = help"));
    }
    // The last row and column given to prefresh are inclusive. With a height of 21 the tree fills
    // screen rows 0 to 20 and the status area rows 21 to 23.
    prefresh(tree, 0, 0, 0, 0, b->height - 1, COLS - 1);
    prefresh(status, 0, 0, b->height, 0, b->height + 2, COLS - 1);
}

/* The browser as the key loop runs it. */
static int screenKey(void *screen, int key) {
    return browserKey(((browserScreen *)screen)->b, key);
}

static void screenDraw(void *screen) {
    browserScreen *scr = (browserScreen *)screen;
    drawBrowser(scr->b, scr->scrollWin, scr->inputWin);
}

// Help overwrites the tree pad; the next drawBrowser clears the pad and draws the tree again.
static int screenHelp(void *screen) {
    browserScreen *scr = (browserScreen *)screen;
    return showHelp(scr->scrollWin, scr->b->height);
}

static void screenResize(void *screen) { followSize((browserScreen *)screen); }

// Returns resultBuffer, or NULL when there is no tree, the terminal or a pad cannot be had, or
// nothing was selected; in those cases the buffer is left untouched.
char *selectANode(dirnode *tree, int *homeFromEnv, home_spelling *home, int ignoreCase,
                  int graphicsFlags, char *resultBuffer) {
    if (!tree) return NULL;
    char here[DD_MAXPATH];
    getCurPath(here, DD_MAXPATH, homeFromEnv, home);
    browser_state state;
    browserInit(&state, locatePathOrSo(here, tree), ignoreCase, graphicsFlags);
    browserScreen scr = {&state, NULL, NULL};

    zub_term term;
    /* No plain form of the browser exists: it says so and leaves without a choice. */
    const char *needed = _("Zub: error: the tree browser needs a full-screen terminal.\n");
    if (!termOpen(&term, needed, needed)) {
        browserFree(&state);
        return NULL;
    }
    // Colours are set up before makePads, which already paints the pads with the colour pairs.
    if (graphicsFlags & GFX_COLOR) initcolor();
    makePads(&scr);
    // A terminal too low for a tree area at the start ends here, unlike one that shrinks later.
    // The message waits until termClose has given the screen back.
    if (!scr.scrollWin || !scr.inputWin) {
        termClose(&term);
        browserFree(&state);
        fputs(_("Zub: error creating scroll window.\n"), stderr);
        return NULL;
    }
    wrefresh(stdscr);
    browserSettleView(&state, 0, 1);
    drawBrowser(&state, scr.scrollWin, scr.inputWin);

    // The loop hands &scr back to each callback as its untyped first argument. Both scr and state
    // live in this call, so they are valid only while it runs.
    const zub_screen screen = {&scr, screenKey, screenDraw, screenHelp, screenResize};
    termKeyLoop(&screen); /* a terminal that is gone leaves nothing selected */

    termClose(&term);
    fputs("\n", stdout);
    fflush(stdout);
    int selected = state.selected;
    // The choice is copied out before browserFree releases the record; a path that is too long is
    // cut to fit and still terminated.
    if (selected) snprintf(resultBuffer, DD_MAXPATH, "%s", state.chosen);
    browserFree(&state);
    if (!selected) return NULL;
    /* A leading '/' stands only before a drive letter ("/c:/work"); other absolute paths
     * keep theirs. */
    if (homeFromEnv && *homeFromEnv == 1 && resultBuffer[0] == '/' &&
        isalpha((unsigned char)resultBuffer[1]) && resultBuffer[2] == ':')
        memmove(resultBuffer, resultBuffer + 1, strlen(resultBuffer));
    zub_fixpath_names(resultBuffer, DD_MAXPATH);
    return resultBuffer;
}
