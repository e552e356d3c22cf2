/* Terminal set-up, size watching and teardown for the full-screen views, written once. The
 * views' key tables name keys by the codes in keys.h; this is the one place that sees both
 * those and curses, so it checks here that they agree. */
#include "screens/terminal.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <wchar.h>

#include "base/showtext.h"
#include "core/common.h"
#include "screens/screeninfo.h"
#include "views/keys.h"

/* Last: its capability macros (columns, lines, ...) would rewrite the headers above. */
#include <term.h>

static_assert(ZUB_KEY_DOWN == KEY_DOWN && ZUB_KEY_UP == KEY_UP && ZUB_KEY_LEFT == KEY_LEFT &&
                  ZUB_KEY_RIGHT == KEY_RIGHT && ZUB_KEY_HOME == KEY_HOME &&
                  ZUB_KEY_BACKSPACE == KEY_BACKSPACE && ZUB_KEY_F1 == KEY_F(1) &&
                  ZUB_KEY_DC == KEY_DC && ZUB_KEY_NPAGE == KEY_NPAGE &&
                  ZUB_KEY_PPAGE == KEY_PPAGE && ZUB_KEY_ENTER == KEY_ENTER &&
                  ZUB_KEY_A1 == KEY_A1 && ZUB_KEY_A3 == KEY_A3 && ZUB_KEY_C1 == KEY_C1 &&
                  ZUB_KEY_C3 == KEY_C3 && ZUB_KEY_END == KEY_END,
              "the views' key codes are the codes curses reports");

static volatile sig_atomic_t sizeChanged;

static void signalSigwinch(int signalNumber);
static int fullScreenTerminal(void);

/* The handler only records the change; the key loop rebuilds the screen. */
static void signalSigwinch(int) {
    sizeChanged = 1;
    // Installed again for systems that reset a handler when it is delivered.
    zub_watch_sigwinch(signalSigwinch, NULL);
}

int termOpen(zub_term *term, const char *failure, const char *onLineTerminal) {
    sizeChanged = 0;
    zub_watch_sigwinch(signalSigwinch, &term->previousSigwinch);
    int lineTerminal = 0;
    term->screen = zub_openterm(&lineTerminal);
    if (term->screen) return 1;
    sigaction(SIGWINCH, &term->previousSigwinch, NULL);
    sizeChanged = 0;
    const char *message = lineTerminal ? onLineTerminal : failure;
    if (message) fputs(message, stderr);
    return 0;
}

void termClose(zub_term *term) {
    endwin();
    sigaction(SIGWINCH, &term->previousSigwinch, NULL);
    sizeChanged = 0;
    delscreen(term->screen);
    term->screen = NULL;
}

int termKeyLoop(const zub_screen *s) {
    /* The size the windows were last made for: a KEY_RESIZE is what following a size pushes
     * back into the input, and needs no rebuilding unless the size moved again. */
    int madeLines = LINES, madeCols = COLS;
    int failedReads = 0;
    for (;;) {
        if (sizeChanged) {
            sizeChanged = 0;
            failedReads = 0;
            s->resize(s->state);
            madeLines = LINES;
            madeCols = COLS;
            continue;
        }
        errno = 0;
        int key = wgetch(stdscr);
        if (key == KEY_RESIZE) {
            if (LINES != madeLines || COLS != madeCols) sizeChanged = 1;
            continue;
        }
        if (key == ERR) {
            /* A read cut short by the size signal leaves one stale failure queued in curses;
             * only failures in a row mean the terminal is gone, and waiting for keys from it
             * would spin for ever. */
            if (errno == EINTR || sizeChanged || ++failedReads < TERM_FAILED_READS) continue;
            return 0;
        }
        failedReads = 0;
        int action = s->key(s->state, key);
        if (action == TERM_KEY_HELP && s->help(s->state) == KEY_RESIZE) sizeChanged = 1;
        s->draw(s->state);
        if (action == TERM_KEY_FINISH) return 1;
    }
}

void termFollowSize(void) {
    endwin();
    wrefresh(stdscr);
    struct winsize size;
    if (ioctl(fileno(stdout), TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0 &&
        is_term_resized(size.ws_row, size.ws_col))
        resizeterm(size.ws_row, size.ws_col);
}

int zub_mvwaddstr(WINDOW *win, int row, int column, const char *string) {
    if (wmove(win, row, column) == ERR) return 0;
    return waddnstr(win, string, -1);
}

void zub_waddshown(WINDOW *win, const char *text, size_t len) {
    if (MB_CUR_MAX == 1) {
        for (size_t i = 0; i < len; i++) {
            unsigned char c = (unsigned char)text[i];
            waddch(win, c < 32 || c == 127 ? '?' : c);
        }
        return;
    }
    /* The visible form is valid text of the locale with no NUL inside: it converts whole.
     * A row holds far less than the buffers; a longer form is cut at a whole unit. */
    char shown[4096];
    wchar_t wide[sizeof shown];
    showtext_escape(shown, sizeof shown, text, len);
    size_t n = mbstowcs(wide, shown, sizeof shown);
    if (n != (size_t)-1) waddnwstr(win, wide, (int)n);
}

/* The width is called room here: term.h takes the name columns for a macro. */
int zub_waddwindow(WINDOW *win, const char *text, size_t len, int skip, int room) {
    size_t start;
    int pad, used;
    size_t n = showtext_window(text, len, skip, room, &start, &pad, &used);
    for (int i = 0; i < pad; i++) waddch(win, ' ');
    zub_waddshown(win, text + start, n);
    return used;
}

/* 1 when the terminal type is known and can place the cursor, 0 when it is known and cannot
 * (a dumb or hard-copy terminal: curses would open it but show nothing usable), -1 when it
 * is unknown. The type is curses's own: it reads TERM itself, here as in newterm, and takes
 * an unset or empty one for "unknown". The description is only looked up here, with errors
 * returned rather than printed. */
static int fullScreenTerminal(void) {
    int status = 0;
    if (setupterm(NULL, fileno(stdout), &status) != OK) return -1;
    char *cursorMove = tigetstr("cup");
    int usable =
        cursorMove && cursorMove != (char *)-1 && tigetflag("hc") <= 0 && tigetflag("gn") <= 0;
    del_curterm(cur_term);
    return usable;
}

SCREEN *zub_openterm(int *lineTerminal) {
    if (lineTerminal) *lineTerminal = 0;
    /* A screen drawn into a pipe or a file, with keys read from one, is no chooser. */
    if (!isatty(fileno(stdout)) || !isatty(fileno(stdin))) return NULL;
    int kind = fullScreenTerminal();
    if (kind == 0 && lineTerminal) *lineTerminal = 1;
    if (kind != 1) return NULL;
    /* Output still buffered in stdio would land in the middle of the screen. */
    fflush(stdout);
    SCREEN *screen = newterm(NULL, stdout, stdin);
    if (!screen) return NULL;
    keypad(stdscr, TRUE);
    intrflush(stdscr, FALSE);
    raw();
    noecho();
    nonl();
    scrollok(stdscr, TRUE);
    /* Esc is an abort key: a tenth of a second tells it from the start of a key sequence. */
    set_escdelay(100);
    return screen;
}

void zub_watch_sigwinch(void (*handler)(int), struct sigaction *previous) {
    int savedErrno = errno;
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(SIGWINCH, &action, previous);
    errno = savedErrno;
}

const char *zub_curses_version(void) { return NCURSES_VERSION; }
