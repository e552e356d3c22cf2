/* Colours of the browser's pads (option -K). */
#ifndef ZUB_COLORS_H
#define ZUB_COLORS_H

#include <curses.h>

/* Colour pairs: tree area (white on blue) and status area (white on red). */
#define ZUB_PAIR_TREE 2
#define ZUB_PAIR_STATUS 6

void initcolor(void);
/* value: a colour-pair number in the low 8 bits, curses attribute bits above bit 15. Sets
 * the window's attribute (and background where colours work), clears it, and draws the
 * default border when border is set and the window has more than 2 rows. */
void colorbox(WINDOW *win, chtype value, int border);

#endif
