/* Searching the visible tree: wildcard patterns with parent names, same-name jumps, and the
 * editing of the browser's search field. */
#ifndef ZUB_TREEFIND_H
#define ZUB_TREEFIND_H

#include "dirnode.h"
#include "treedraw.h"

/* 1 when node's name begins with the pattern's last component (exact: equals it) and its
 * full path in the view contains the whole pattern. */
int validSearchDir(const char *pattern, dirnode *node, int exact, int ignoreCase);
/* Display-order neighbours that wrap round at the ends of the view. */
dirnode *nextNodeCiclic(dirnode *node);
dirnode *prevNodeCiclic(dirnode *node);
/* The first matching node after start, wrapping round; start itself when none other. */
dirnode *findDirInCicle(const char *pattern, dirnode *start, int exact, int ignoreCase);
dirnode *findDirInCiclePrev(const char *pattern, dirnode *start, int exact, int ignoreCase);

/* Steps of the search field of win; *used is the field's length, direction included. */
void searchEnter(zub_cwin *win, int key, int *used);
/* Adds a character (the key's low 8 bits) and moves the cursor to the next match. */
void searchAddChar(zub_cwin *win, int key, int *used, int ignoreCase);
/* Removes the last pattern character; with only the direction left, ends search mode. */
void searchDelete(zub_cwin *win, int *used);
void searchRepeat(zub_cwin *win, int used, int ignoreCase);
void sameNameSearch(zub_cwin *win, int forward, int ignoreCase);

#endif
