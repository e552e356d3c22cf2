/* The terminal as both full-screen views use it (the chooser and the tree browser): opening
 * it in their modes, watching its size, following a new size, and giving it back. The only
 * module besides the two views' drawing that talks to curses. */
#ifndef ZUB_TERMINAL_H
#define ZUB_TERMINAL_H

#include <curses.h>
#include <signal.h>

/* One opened terminal: the screen and the size-signal disposition to give back. */
typedef struct zub_term {
    SCREEN *screen;
    struct sigaction previousSigwinch;
} zub_term;

/* Starts watching the size and opens the terminal. 0, with the watching undone, when the
 * terminal cannot be used: then failure (a catalogued message) is printed on standard error,
 * or onLineTerminal when the terminal is a known one that only writes lines (a dumb or
 * hard-copy type); NULL prints nothing. */
int termOpen(zub_term *term, const char *failure, const char *onLineTerminal);
/* Ends curses mode, restores the size signal and releases the screen (and its windows). */
void termClose(zub_term *term);
/* Leaves curses mode and takes on the terminal's new size: the handler is ours, so curses
 * has not learnt it by itself. The caller makes its windows again and draws. */
void termFollowSize(void);

/* What a screen's key function asks of the key loop after changing the screen's state. */
enum { TERM_KEY_REDRAW, TERM_KEY_HELP, TERM_KEY_FINISH };
/* A screen as the key loop runs it: its state and what it does with it. */
typedef struct zub_screen {
    void *state;
    /* Changes the state for a key; one of TERM_KEY_*. Reads nothing, draws nothing. */
    int (*key)(void *state, int key);
    /* Draws the state; after every key (help and finish too). */
    void (*draw)(void *state);
    /* Shows the help and waits; the last key read, which is not passed on. */
    int (*help)(void *state);
    /* Follows a new size of the terminal (termFollowSize), makes the windows again and draws. */
    void (*resize)(void *state);
} zub_screen;
/* Reads keys until the key function finishes (1) or the terminal is gone (0: this many reads
 * failed in a row, none of them cut short by the size signal). A size change is followed
 * before the next read; a key read meanwhile is handled first. */
enum { TERM_FAILED_READS = 8 };
int termKeyLoop(const zub_screen *screen);

/* Draws nothing and returns 0 when (row, column) lies outside the window. */
int zub_mvwaddstr(WINDOW *win, int row, int column, const char *string);
/* Draws the visible form of the len bytes at text at the cursor (showtext.h), as wide
 * characters: in a multibyte locale control and invalid bytes appear as escapes; in a
 * single-byte locale byte for byte, a control byte as '?' so that it cannot move the
 * cursor. The caller has made room for all of it. */
void zub_waddshown(WINDOW *win, const char *text, size_t len);
/* Draws at the cursor what a view scrolled sideways by skip columns shows of text in
 * columns columns (showtext_window); returns the columns taken. */
int zub_waddwindow(WINDOW *win, const char *text, size_t len, int skip, int columns);
/* Opens the terminal on standard output and input in the modes of both full-screen views:
 * raw, so that CTRL-c and CTRL-q arrive as keys rather than as a signal and flow control
 * (endwin gives the terminal its modes back); keypad keys; no echo; Enter as 13. NULL, with
 * nothing written, when standard input or output is not a terminal, or its type is unset,
 * unknown or cannot place the cursor; *lineTerminal (when given) is 1 only in the last case,
 * a dumb or hard-copy terminal, where a plain list is the normal thing to show. */
SCREEN *zub_openterm(int *lineTerminal);
/* Installs handler for the window-size signal without SA_RESTART, so that a wait for a key
 * returns when the size changes; the disposition it replaces goes to previous when given.
 * Safe in a signal handler, where the handlers call it to stay installed. */
void zub_watch_sigwinch(void (*handler)(int), struct sigaction *previous);

#endif
