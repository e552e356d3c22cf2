/* The tree browser on the terminal, as the driver calls it. Free of curses: the drawing
 * functions, which take curses windows, are declared in graphics_draw.h. */
#ifndef ZUB_GRAPHICS_H
#define ZUB_GRAPHICS_H

#include "dirnode.h"

/* The full path chosen (a module buffer; copy it), or NULL when the user left without one. */
char *selectANode(dirnode *tree, int *homeFromEnv, int ignoreCase, int graphicsFlags);

#endif
