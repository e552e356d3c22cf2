/* The full-screen chooser on the terminal: drawing from the chooser's record, the key loop
 * and rebuilding after a size change. The page arithmetic and the keys live in chooser.cpp,
 * the terminal's set-up and size watching in terminal.cpp. */
#include "screens/chooser_curses.h"

#include <stdio.h>
#include <string.h>

#include "base/showtext.h"
#include "core/common.h"
#include "screens/chooser_plain.h"
#include "screens/terminal.h"
#include "views/chooser.h"

/* The chooser's record and the two pads it is drawn into (NULL while the terminal is too
 * small). */
typedef struct chooserScreen {
    chooser_state *d;
    WINDOW *scrollWin;
    WINDOW *inputWin;
} chooserScreen;

static void displayRefresh(chooserScreen *scr, int reset);
static void drawChooser(const chooserScreen *scr);
static void displayResize(chooserScreen *scr);
static int displayHelp(WINDOW *win, int height);
static void print_entries(WINDOW *win, int pageSize, int row, nameset *list, ZubStack *stack,
                          int start, const int *shown, int from, int to, int numbers, int shift);
static void print_list_normal(WINDOW *win, int pageSize, int row, nameset *list, const int *shown,
                              int from, int to, int numbers, int shift);
static void print_list_stack(WINDOW *win, int pageSize, int row, ZubStack *stack, int start,
                             const int *shown, int from, int to, int numbers, int shift);
static void drawFilter(WINDOW *win, const chooser_state *d, int row, int column);
static void printStackLine(WINDOW *win, ZubStack *stack, int slot, int row, int shift, int numbers);
static int printPath(WINDOW *win, const char *path, int row, int shift, int numbers);
static int makePads(chooserScreen *scr);
static void dropPads(chooserScreen *scr);
static int leave(chooserScreen *scr, zub_term *term, const char *message);
static int screenKey(void *screen, int key);
static void screenDraw(void *screen);
static int screenHelp(void *screen);
static void screenResize(void *screen);

static_assert((int)CHOOSER_REDRAW == (int)TERM_KEY_REDRAW &&
                  (int)CHOOSER_HELP == (int)TERM_KEY_HELP &&
                  (int)CHOOSER_FINISH == (int)TERM_KEY_FINISH,
              "the chooser's key actions are the key loop's");

static const char *const helpLines[] = {
    N_("w or <Up>         Page Up."),
    N_("x or z or <Down>  Page Down."),
    N_(", or <Left>       Scroll 1 left."),
    N_(". or <Right>      Scroll 1 right."),
    N_("< or [            Scroll 10 left."),
    N_("> or ]            Scroll 10 right."),
    N_("CTRL-a or <HOME>  Scroll to beginning."),
    N_("CTRL-e or <END>   Scroll to end."),
    N_("CTRL-c or <Esc>   Abort."),
    N_("<Enter>           Abort."),
    N_("/                 Filter the list as you type."),
};

int display_list_curses(nameset *list, ZubStack *stack, int isPerfect, int useNumbers) {
    chooser_state state;
    chooserScreen scr = {&state, NULL, NULL};
    chooser_state *d = &state;
    if (!list) {
        int size = getSizeOfZubStackDir(stack);
        if (!stack || size <= 0 || size > ZubStackGetMaxsize(stack)) return -1;
    }
    chooserInit(d, list, stack, isPerfect, useNumbers);

    zub_term term;
    // A dumb terminal (an editor's shell) is no failure: the numbered list is what it shows.
    if (!termOpen(&term,
                  _("Zub: warning: Error opening terminal, falling back to stdout "
                    "interface.\n"),
                  NULL))
        return -2;

    if (LINES <= 3)
        return leave(&scr, &term, _("Zub: error: screen height must be larger than 3 lines.\n"));
    chooserSetScreen(d, LINES, COLS);
    wrefresh(stdscr);
    switch (makePads(&scr)) {
        case 1:
            return leave(&scr, &term, _("Zub: error creating scroll window.\n"));
        case 2:
            return leave(&scr, &term, _("Zub: error creating input window.\n"));
    }
    displayRefresh(&scr, 1);

    const zub_screen screen = {&scr, screenKey, screenDraw, screenHelp, screenResize};
    if (!termKeyLoop(&screen)) {
        /* The terminal is gone: no choice. */
        d->typed[0] = '\0';
        d->choice = -1;
    }

    dropPads(&scr);
    termClose(&term);
    putchar('\n');
    int result = chooserResult(d);
    chooserRelease(d);
    return result;
}

/* The chooser as the key loop runs it. */
static int screenKey(void *screen, int key) {
    return chooserKey(((chooserScreen *)screen)->d, key);
}

static void screenDraw(void *screen) { displayRefresh((chooserScreen *)screen, 0); }

static int screenHelp(void *screen) {
    chooserScreen *scr = (chooserScreen *)screen;
    return scr->scrollWin ? displayHelp(scr->scrollWin, scr->d->scrollWinHeight) : 0;
}

static void screenResize(void *screen) { displayResize((chooserScreen *)screen); }

/* Ends a set-up that cannot go on; the caller falls back to the plain chooser. */
static int leave(chooserScreen *scr, zub_term *term, const char *message) {
    chooserRelease(scr->d);
    dropPads(scr);
    termClose(term);
    fputs(message, stderr);
    return -2;
}

/* 0 when both pads exist, 1 or 2 when the list or the input pad could not be made. */
static int makePads(chooserScreen *scr) {
    chooser_state *d = scr->d;
    scr->scrollWin = newpad(d->scrollWinHeight, COLS);
    if (!scr->scrollWin) return 1;
    scrollok(scr->scrollWin, TRUE);
    scr->inputWin = newpad(3, d->inputWinWidth);
    if (!scr->inputWin) return 2;
    scrollok(scr->inputWin, TRUE);
    return 0;
}

static void dropPads(chooserScreen *scr) {
    if (scr->scrollWin) delwin(scr->scrollWin);
    if (scr->inputWin) delwin(scr->inputWin);
    scr->scrollWin = scr->inputWin = NULL;
}

/* Settles the page in the record, then draws it. */
static void displayRefresh(chooserScreen *scr, int reset) {
    chooser_state *d = scr->d;
    // A terminal of 3 lines or fewer has no pads: nothing to draw until it grows again.
    if (!scr->scrollWin || !scr->inputWin) return;
    chooserPreparePage(d, reset);
    drawChooser(scr);
}

static void drawChooser(const chooserScreen *scr) {
    const chooser_state *d = scr->d;
    wclear(scr->inputWin);
    /* print_entries clears the list pad itself. */
    print_entries(scr->scrollWin, d->pageSize, d->topRow, d->list, d->stack, d->stackStart,
                  d->shown, d->firstShown, d->lastShown, d->useNumbers, d->shift);

    char indicator[128];
    snprintf(indicator, sizeof indicator, _(" w=up x=down ?=help  Page %d/%d "),
             chooserCurrentPage(d), chooserPageCount(d));
    int column = COLS - showtext_columns(indicator);
    zub_mvwaddstr(scr->inputWin, 0, column > 0 ? column : 0, indicator);
    if (d->list) {
        zub_mvwaddstr(scr->inputWin, 1, 0,
                      d->perfect == MATCH_LOOSE ? _("Loose ")
                      : d->perfect              ? _("Perfect ")
                                                : _("Wild "));
        wprintw(scr->inputWin, _("match for %d directories."), d->count);
    }
    // A filter kept after its line closed stays in sight: it explains the short list.
    if (!d->filtering && d->filterLen > 0) {
        drawFilter(scr->inputWin, d, 1, d->list ? getcurx(scr->inputWin) + 2 : 0);
    }
    if (d->filtering) {
        drawFilter(scr->inputWin, d, 2, 0);
    } else {
        zub_mvwaddstr(scr->inputWin, 2, 0, _("Please choose one (<Enter> to abort): "));
        waddnstr(scr->inputWin, d->typed, -1);
    }

    int h = d->scrollWinHeight;
    prefresh(scr->scrollWin, 0, 0, 0, 0, h - 1, COLS - 1);
    prefresh(scr->inputWin, 0, 0, h, 0, h + 2, COLS - 1);
}

static void displayResize(chooserScreen *scr) {
    chooser_state *d = scr->d;
    termFollowSize();
    chooserSetScreen(d, LINES, COLS);
    dropPads(scr);
    // Too small, or a pad that cannot be made: keep waiting (keys can still abort) and
    // draw again once the terminal is usable.
    if (d->pageSize > 0 && makePads(scr) != 0) dropPads(scr);
    if (!scr->scrollWin) wclear(stdscr);
    wrefresh(stdscr);
    displayRefresh(scr, 1);
}

static int displayHelp(WINDOW *win, int height) {
    wclear(win);
    if (height > 16) {
        int rows = (int)(sizeof helpLines / sizeof helpLines[0]);
        for (int i = 0; i < rows; i++) zub_mvwaddstr(win, i, 0, _(helpLines[i]));
        // A blank row between the keys and the line that says how to go back.
        zub_mvwaddstr(win, rows + 1, 0, _("Press any key."));
    } else {
        zub_mvwaddstr(win, 0, 0, _("Screenheight must be > 20 for help."));
    }
    prefresh(win, 0, 0, 0, 0, height - 1, COLS - 1);
    return wgetch(stdscr);
}

/* The filter's label and text from column of row; the cursor is left after the text. Its
 * end stays in sight when it is longer than the row. */
static void drawFilter(WINDOW *win, const chooser_state *d, int row, int column) {
    if (wmove(win, row, column) == ERR) return;
    waddnstr(win, _("Filter: "), -1);
    int room = COLS - 1 - getcurx(win);
    if (room < 1) room = 1;
    int width = showtext_width(d->filter, (size_t)d->filterLen);
    zub_waddwindow(win, d->filter, (size_t)d->filterLen, width > room ? width - room : 0, room);
}

void print_list(WINDOW *win, int pageSize, int row, nameset *list, ZubStack *stack, int start,
                int from, int to, int numbers, int shift) {
    print_entries(win, pageSize, row, list, stack, start, NULL, from, to, numbers, shift);
}

/* As print_list, for the entries shown: from .. to count in shown when it is given. */
static void print_entries(WINDOW *win, int pageSize, int row, nameset *list, ZubStack *stack,
                          int start, const int *shown, int from, int to, int numbers, int shift) {
    wclear(win);
    if (list)
        print_list_normal(win, pageSize, row, list, shown, from, to, numbers, shift);
    else if (stack)
        print_list_stack(win, pageSize, row, stack, start, shown, from, to, numbers, shift);
}

static void print_list_normal(WINDOW *win, int pageSize, int row, nameset *list, const int *shown,
                              int from, int to, int numbers, int shift) {
    char label[8];
    for (int k = 0, i = from; i <= to && k < pageSize; k++, i++) {
        chooserLabel(numbers, k, label);
        mvwprintw(win, row + k, 0, "%s", label);
        printPath(win, elementAtNamesetArray(shown ? shown[i] : i, list), row + k, shift, numbers);
    }
}

static void print_list_stack(WINDOW *win, int pageSize, int row, ZubStack *stack, int start,
                             const int *shown, int from, int to, int numbers, int shift) {
    int size = getSizeOfZubStackDir(stack);
    if (size <= 0) return;
    char label[8];
    for (int k = 0, i = from; i <= to && k < pageSize; k++, i++) {
        chooserLabel(numbers, k, label);
        mvwprintw(win, row + k, 0, "%s", label);
        printStackLine(win, stack, (start + (shown ? shown[i] : i)) % size, row + k, shift,
                       numbers);
    }
}

static void printStackLine(WINDOW *win, ZubStack *stack, int slot, int row, int shift,
                           int numbers) {
    int end = printPath(win, elementAtZubStackDir(slot, stack), row, shift, numbers);
    if (end >= 0 && slot == ZubStackGetCurrent(stack) && chooserMarkerFits(end, COLS))
        waddnstr(win, " *", -1);
}

/* Draws the visible part of a path after its label; the column after it, or -1 when the
 * row lies outside the window. */
static int printPath(WINDOW *win, const char *path, int row, int shift, int numbers) {
    int column = chooserTextColumn(numbers);
    if (wmove(win, row, column) == ERR) return -1;
    size_t start;
    int pad, used;
    size_t n = chooserVisiblePart(path, shift, column, COLS, &start, &pad, &used);
    for (int i = 0; i < pad; i++) waddch(win, ' ');
    zub_waddshown(win, path + start, n);
    return column + used;
}
