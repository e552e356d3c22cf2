/* The full-screen chooser on the terminal: set-up, drawing from the screen record, the key
 * loop and rebuilding after a size change. The page arithmetic lives in chooser.cpp. */
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "chooser.h"
#include "common.h"
#include "display.h"

static void displayRefresh(int reset);
static void displayResize(void);
static void signalSigwinchDisplay(int signalNumber);
static int displayHelp(WINDOW *win, int height);
static void print_list_normal(WINDOW *win, int pageSize, int row, nameset *list, int from, int to,
                              int numbers, int shift);
static void print_list_stack(WINDOW *win, int pageSize, int row, ZubStack *stack, int start,
                             int from, int to, int numbers, int shift);
static void printLine(WINDOW *win, nameset *list, int index, int row, int shift, int *numbers);
static void printStackLine(WINDOW *win, ZubStack *stack, int slot, int row, int shift,
                           int *numbers);
static int printPath(WINDOW *win, const char *path, int row, int shift, int numbers);
static int makePads(void);
static void dropPads(void);
static void watchSize(void);
static void stopWatchingSize(void);
static int leave(SCREEN *screen, const char *message);

static chooser_state zub_display;
/* Set by the signal handler only; the key loop rebuilds the screen when it sees it. */
static volatile sig_atomic_t sizeChanged;
static struct sigaction previousSigwinch;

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
};

int display_list_curses(nameset *list, ZubStack *stack, int isPerfect, int useNumbers) {
    chooser_state *d = &zub_display;
    if (list) {
        sort_list(list);
    } else {
        int size = getSizeOfZubStackDir(stack);
        if (!stack || size <= 0 || size > ZubStackGetMaxsize(stack)) return -1;
    }
    chooserInit(d, list, stack, isPerfect, useNumbers);
    watchSize();

    SCREEN *screen = zub_openterm();
    if (!screen) {
        stopWatchingSize();
        fputs(_("Zub: warning: Error opening terminal, falling back to stdout interface.\n"),
              stderr);
        return -2;
    }

    if (LINES <= 3)
        return leave(screen, _("Zub: error: screen height must be larger than 3 lines.\n"));
    chooserSetScreen(d, LINES, COLS);
    wrefresh(stdscr);
    switch (makePads()) {
        case 1:
            return leave(screen, _("Zub: error creating scroll window.\n"));
        case 2:
            return leave(screen, _("Zub: error creating input window.\n"));
    }
    displayRefresh(1);

    int failedReads = 0;
    for (;;) {
        if (sizeChanged) {
            sizeChanged = 0;
            failedReads = 0;
            displayResize();
            continue;
        }
        errno = 0;
        int key = wgetch(stdscr);
        if (key == KEY_RESIZE) {
            sizeChanged = 0;
            failedReads = 0;
            displayResize();
            continue;
        }
        if (key == ERR) {
            // A read cut short by the size signal leaves one stale failure queued in curses;
            // only failures in a row mean the terminal is gone, and waiting for keys from it
            // would spin for ever.
            if (errno == EINTR || sizeChanged || ++failedReads < 8) continue;
            d->typed[0] = '\0';
            d->choice = -1;
            break;
        }
        failedReads = 0;
        int action = chooserKey(d, key);
        if (action == CHOOSER_HELP && d->scrollWin &&
            displayHelp(d->scrollWin, d->scrollWinHeight) == KEY_RESIZE)
            sizeChanged = 1;
        displayRefresh(0);
        if (action == CHOOSER_FINISH) break;
    }

    endwin();
    stopWatchingSize();
    dropPads();
    delscreen(screen);
    putchar('\n');
    return chooserResult(d);
}

/* Ends a set-up that cannot go on; the caller falls back to the plain chooser. */
static int leave(SCREEN *screen, const char *message) {
    endwin();
    stopWatchingSize();
    dropPads();
    delscreen(screen);
    fputs(message, stderr);
    return -2;
}

/* 0 when both pads exist, 1 or 2 when the list or the input pad could not be made. */
static int makePads(void) {
    chooser_state *d = &zub_display;
    d->scrollWin = newpad(d->scrollWinHeight, COLS);
    if (!d->scrollWin) return 1;
    scrollok(d->scrollWin, TRUE);
    d->inputWin = newpad(3, d->inputWinWidth);
    if (!d->inputWin) return 2;
    scrollok(d->inputWin, TRUE);
    return 0;
}

static void dropPads(void) {
    chooser_state *d = &zub_display;
    if (d->scrollWin) delwin(d->scrollWin);
    if (d->inputWin) delwin(d->inputWin);
    d->scrollWin = d->inputWin = NULL;
}

static void displayRefresh(int reset) {
    chooser_state *d = &zub_display;
    // A terminal of 3 lines or fewer has no pads: nothing to draw until it grows again.
    if (!d->scrollWin || !d->inputWin) return;
    wclear(d->scrollWin);
    wclear(d->inputWin);
    chooserPreparePage(d, reset);
    print_list(d->scrollWin, d->pageSize, d->topRow, d->list, d->stack, d->stackStart,
               d->firstShown, d->lastShown, d->useNumbers, d->shift);

    char indicator[128];
    snprintf(indicator, sizeof indicator, _(" w=up x=down ?=help  Page %d/%d "),
             chooserCurrentPage(d), chooserPageCount(d));
    int column = COLS - (int)strlen(indicator);
    zub_mvwaddstr(d->inputWin, 0, column > 0 ? column : 0, indicator);
    if (d->list) {
        zub_mvwaddstr(d->inputWin, 1, 0, d->perfect ? _("Perfect ") : _("Wild "));
        wprintw(d->inputWin, _("match for %d directories."), d->count);
    }
    zub_mvwaddstr(d->inputWin, 2, 0, _("Please choose one (<Enter> to abort): "));
    waddnstr(d->inputWin, d->typed, -1);

    int h = d->scrollWinHeight;
    prefresh(d->scrollWin, 0, 0, 0, 0, h - 1, COLS - 1);
    prefresh(d->inputWin, 0, 0, h, 0, h + 2, COLS - 1);
}

static void displayResize(void) {
    chooser_state *d = &zub_display;
    endwin();
    wrefresh(stdscr);
    // Our own handler took the signal, so curses has not learnt the new size by itself.
    struct winsize size;
    if (ioctl(fileno(stdout), TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0 &&
        is_term_resized(size.ws_row, size.ws_col))
        resizeterm(size.ws_row, size.ws_col);
    chooserSetScreen(d, LINES, COLS);
    dropPads();
    // Too small, or a pad that cannot be made: keep waiting (keys can still abort) and
    // draw again once the terminal is usable.
    if (d->pageSize > 0 && makePads() != 0) dropPads();
    if (!d->scrollWin) wclear(stdscr);
    wrefresh(stdscr);
    displayRefresh(1);
}

static void watchSize(void) {
    sizeChanged = 0;
    zub_watch_sigwinch(signalSigwinchDisplay, &previousSigwinch);
}

static void stopWatchingSize(void) {
    sigaction(SIGWINCH, &previousSigwinch, NULL);
    sizeChanged = 0;
}

static void signalSigwinchDisplay(int) {
    sizeChanged = 1;
    // Installed again for systems that reset a handler when it is delivered.
    zub_watch_sigwinch(signalSigwinchDisplay, NULL);
}

static int displayHelp(WINDOW *win, int height) {
    wclear(win);
    if (height > 16) {
        for (int i = 0; i < (int)(sizeof helpLines / sizeof helpLines[0]); i++)
            zub_mvwaddstr(win, i, 0, _(helpLines[i]));
        zub_mvwaddstr(win, 11, 0, _("Press any key."));
    } else {
        zub_mvwaddstr(win, 0, 0, _("Screenheight must be > 20 for help."));
    }
    prefresh(win, 0, 0, 0, 0, height - 1, COLS - 1);
    return wgetch(stdscr);
}

void print_list(WINDOW *win, int pageSize, int row, nameset *list, ZubStack *stack, int start,
                int from, int to, int numbers, int shift) {
    wclear(win);
    if (list)
        print_list_normal(win, pageSize, row, list, from, to, numbers, shift);
    else if (stack)
        print_list_stack(win, pageSize, row, stack, start, from, to, numbers, shift);
}

static void print_list_normal(WINDOW *win, int pageSize, int row, nameset *list, int from, int to,
                              int numbers, int shift) {
    char label[8];
    for (int k = 0, i = from; i <= to && k < pageSize; k++, i++) {
        chooserLabel(numbers, k, label);
        mvwprintw(win, row + k, 0, "%s", label);
        printLine(win, list, i, row + k, shift, &numbers);
    }
}

static void print_list_stack(WINDOW *win, int pageSize, int row, ZubStack *stack, int start,
                             int from, int to, int numbers, int shift) {
    int size = getSizeOfZubStackDir(stack);
    if (size <= 0) return;
    char label[8];
    for (int k = 0, i = from; i <= to && k < pageSize; k++, i++) {
        chooserLabel(numbers, k, label);
        mvwprintw(win, row + k, 0, "%s", label);
        printStackLine(win, stack, (start + i) % size, row + k, shift, &numbers);
    }
}

static void printLine(WINDOW *win, nameset *list, int index, int row, int shift, int *numbers) {
    printPath(win, elementAtNamesetArray(index, list), row, shift, *numbers);
}

static void printStackLine(WINDOW *win, ZubStack *stack, int slot, int row, int shift,
                           int *numbers) {
    int end = printPath(win, elementAtZubStackDir(slot, stack), row, shift, *numbers);
    if (end >= 0 && slot == ZubStackGetCurrent(stack) && chooserMarkerFits(end, COLS))
        waddnstr(win, " *", -1);
}

/* Draws the visible part of a path after its label; the column after it, or -1 when the
 * row lies outside the window. Control bytes are drawn as '?': a line break or a tab would
 * move the cursor and spoil the page. */
static int printPath(WINDOW *win, const char *path, int row, int shift, int numbers) {
    int column = chooserTextColumn(numbers);
    if (wmove(win, row, column) == ERR) return -1;
    int n = chooserVisibleLength(path, shift, column, COLS);
    for (int j = 0; j < n; j++) {
        unsigned char c = (unsigned char)path[shift + j];
        waddch(win, c < 32 || c == 127 ? '?' : c);
    }
    return column + n;
}
