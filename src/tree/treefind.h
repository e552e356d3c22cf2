/* Searching the visible tree: wildcard patterns with parent names and same-name jumps. The
 * browser's search field (browser.h) steps with these. */
#ifndef ZUB_TREEFIND_H
#define ZUB_TREEFIND_H

#include "records/dirnode.h"

/* 1 when node's name begins with the pattern's last component (exact: equals it) and its
 * full path in the view contains the whole pattern. */
int validSearchDir(const char *pattern, dirnode *node, int exact, int ignoreCase);
/* Display-order neighbours that wrap round at the ends of the view. */
dirnode *nextNodeCyclic(dirnode *node);
dirnode *prevNodeCyclic(dirnode *node);
/* The first matching node after start, wrapping round; start itself when none other. */
dirnode *findDirInCycle(const char *pattern, dirnode *start, int exact, int ignoreCase);
dirnode *findDirInCyclePrev(const char *pattern, dirnode *start, int exact, int ignoreCase);

#endif
