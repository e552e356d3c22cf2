/* The full-screen chooser on the terminal. */
#ifndef ZUB_CHOOSER_CURSES_H
#define ZUB_CHOOSER_CURSES_H

#include <curses.h>

#include "records/ZubStack.h"
#include "records/nameset.h"

/* The full-screen chooser: a position from 1 for a list, a slot for a stack, -1 for no
 * choice, -2 (reason already printed) when the terminal cannot be used. */
int display_list_curses(nameset *list, ZubStack *stack, int isPerfect, int useNumbers);

/* Clears the pad and draws the entries from .. to (display indexes) of the list, or of the
 * stack when list is NULL, the first on the given row, sideways by shift characters. Only
 * the tests call it: one page drawn into a pad they read back. */
void print_list(WINDOW *win, int pageSize, int row, nameset *list, ZubStack *stack, int start,
                int from, int to, int numbers, int shift);

#endif
