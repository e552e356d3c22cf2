/* The tree browser as the driver sees it: building the tree, dumping it, browsing it. */
#ifndef ZUB_GRAPHICS_H
#define ZUB_GRAPHICS_H

#include "dirnode.h"
#include "nameset.h"

dirnode *createRootNode(void);
/* Sorts list and adds every path below root; the list's strings are released as they are
 * added and their slots left NULL (freeNameset still serves). */
void buildTreeFromNameset(nameset *list, dirnode *root);
void setXYTree(dirnode *node);
void dumpTree(dirnode *node);
/* The full path chosen (a module buffer; copy it), or NULL when the user left without one. */
char *selectANode(dirnode *tree, int *homeFromEnv, int ignoreCase, int graphicsFlags);

#endif
