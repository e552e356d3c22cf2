/* The full-screen chooser on the terminal. */
#ifndef ZUB_CHOOSER_CURSES_H
#define ZUB_CHOOSER_CURSES_H

#include <curses.h>

#include "records/ZubStack.h"
#include "records/nameset.h"

/* The full-screen chooser's entry, display_list_curses, is declared with the plain one in
 * chooser_plain.h, where no curses is needed. */

/* Clears the pad and draws the entries from .. to (display indexes) of the list, or of the
 * stack when list is NULL, the first on the given row, sideways by shift characters. Only
 * the tests call it: one page drawn into a pad they read back. */
void print_list(WINDOW *win, int pageSize, int row, nameset *list, ZubStack *stack, int start,
                int from, int to, int numbers, int shift);

#endif
