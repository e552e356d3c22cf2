/* Ordering of candidate lists: the order the choosers number their entries in and the tree
 * is built in. No screen here; the tree model sorts with it too. */
#ifndef ZUB_LISTORDER_H
#define ZUB_LISTORDER_H

#include "nameset.h"

void ssort(nameset *list, int left, int right);
/* Ascending by strcoll, in place. */
void sort_list(nameset *list);
void swap(nameset *list, int i, int j);
/* 1 when the collation of the locale is plain byte order (strcmp's). */
int sort_is_bytewise(void);

#endif
