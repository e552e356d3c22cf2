/* The tree browser on the terminal, as the driver calls it. Free of curses: the drawing
 * functions, which take curses windows, are declared in browser_draw.h. */
#ifndef ZUB_BROWSER_CURSES_H
#define ZUB_BROWSER_CURSES_H

#include "base/zubdir.h"
#include "records/dirnode.h"

/* The full path chosen, written into chosen (DD_MAXPATH bytes) and returned, or NULL when the
 * user left without one. */
char *selectANode(dirnode *tree, int *homeFromEnv, home_spelling *home, int ignoreCase,
                  int graphicsFlags, char *chosen);

#endif
