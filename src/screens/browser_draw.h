/* The tree browser's drawing into curses windows: for the screen layer and its tests only. */
#ifndef ZUB_BROWSER_DRAW_H
#define ZUB_BROWSER_DRAW_H

#include <curses.h>

#include "records/dirnode.h"
#include "views/browser.h"

/* Draws tree line `line` of node's view into row `row` of win, from character offset on. */
void updateLine(WINDOW *win, dirnode *node, int line, int row, dirnode *cursor, int offset);
/* Draws the record as it stands (settled by browserSettleView): the tree area into tree,
 * the three status rows into status. */
void drawBrowser(const browser_state *b, WINDOW *tree, WINDOW *status);

#endif
