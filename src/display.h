/* Ordering of candidate lists and the two choosers (plain and full screen). */
#ifndef ZUB_DISPLAY_H
#define ZUB_DISPLAY_H

#include <curses.h>
#include <signal.h>

#include "ZubStack.h"
#include "nameset.h"

void ssort(nameset *list, int left, int right);
/* Ascending by strcoll, in place. */
void sort_list(nameset *list);
void swap(nameset *list, int i, int j);

/* The chosen position counted from 1 in the sorted list; anything outside 1 .. count means
 * no choice. stdoutFlags 0 tries the full screen first and falls back to the plain list. */
int display_list(nameset *list, int isPerfect, int useNumbers, int stdoutFlags);
/* The plain chooser on standard output; with a NULL list it shows the stack instead. */
int display_list_stdout(nameset *list, ZubStack *stack, int isPerfect, int stdoutFlags);
/* The full-screen chooser: a position from 1 for a list, a slot for a stack, -1 for no
 * choice, -2 (reason already printed) when the terminal cannot be used. */
int display_list_curses(nameset *list, ZubStack *stack, int isPerfect, int useNumbers);
/* One answer line from standard input, converted as atoi does; 0 at end of input. */
int zub_get_int(void);
int zub_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));
/* Draws nothing and returns 0 when (row, column) lies outside the window. */
int zub_mvwaddstr(WINDOW *win, int row, int column, const char *string);
/* Opens the terminal on standard output and input in the modes of both full-screen views:
 * raw, so that CTRL-c and CTRL-q arrive as keys rather than as a signal and flow control
 * (endwin gives the terminal its modes back); keypad keys; no echo; Enter as 13. NULL when
 * the terminal cannot be opened, or standard input or output is not a terminal. */
SCREEN *zub_openterm(void);
/* Installs handler for the window-size signal without SA_RESTART, so that a wait for a key
 * returns when the size changes; the disposition it replaces goes to previous when given.
 * Safe in a signal handler, where the handlers call it to stay installed. */
void zub_watch_sigwinch(void (*handler)(int), struct sigaction *previous);
/* Screen columns of a string: one per byte. */
int str_columns(const char *string);

#endif
