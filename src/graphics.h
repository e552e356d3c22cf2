/* The tree browser on the terminal, as the driver calls it, and its drawing. */
#ifndef ZUB_GRAPHICS_H
#define ZUB_GRAPHICS_H

#include <curses.h>

#include "browser.h"
#include "dirnode.h"

/* The full path chosen (a module buffer; copy it), or NULL when the user left without one. */
char *selectANode(dirnode *tree, int *homeFromEnv, int ignoreCase, int graphicsFlags);
/* Draws tree line `line` of node's view into row `row` of win, from character offset on. */
void updateLine(WINDOW *win, dirnode *node, int line, int row, dirnode *cursor, int offset);
/* Draws the record as it stands (settled by browserSettleView): the tree area into tree,
 * the three status rows into status. */
void drawBrowser(const browser_state *b, WINDOW *tree, WINDOW *status);

#endif
