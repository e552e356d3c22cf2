/* Ordering of candidate lists: the order the choosers number their entries in and the tree
 * is built in. No screen here; the tree model sorts with it too. */
#ifndef ZUB_LISTORDER_H
#define ZUB_LISTORDER_H

#include "records/nameset.h"

void ssort(nameset *list, int left, int right);
/* Ascending by strcoll, in place. */
void sort_list(nameset *list);
void swap(nameset *list, int i, int j);
/* 1 when the collation of the locale is plain byte order (strcmp's). */
int sort_is_bytewise(void);

/* Reorders a sorted list in place; bestLast asks for the best entries at the end. */
typedef void (*list_ranker)(nameset *list, int bestLast, void *context);
/* The ranking the choosers apply after sorting from now on; NULL (the default) for none. */
void set_list_ranker(list_ranker ranker, void *context);
/* The order a chooser numbers a list in: sorted, then ranked when a ranking is set. The
 * full-screen chooser opens at the end of the list and asks for bestLast. */
void order_for_choosing(nameset *list, int bestLast);

#endif
