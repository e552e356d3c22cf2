/* Ordering of candidate lists: the order the choosers number their entries in and the tree
 * is built in. No screen here; the driver orders the lists before a chooser shows them, and
 * the tree model sorts with it too. */
#ifndef ZUB_LISTORDER_H
#define ZUB_LISTORDER_H

#include "records/nameset.h"

void ssort(nameset *list, int left, int right);
/* Ascending by strcoll, in place. */
void sort_list(nameset *list);
/* sort_list with at most most threads (0: the processors given). */
void sort_list_within(nameset *list, int most);
void swap(nameset *list, int i, int j);
/* 1 when the collation of the locale is plain byte order (strcmp's). */
int sort_is_bytewise(void);

/* Reorders a sorted list in place; bestLast asks for the best entries at the end. */
typedef void (*list_ranker)(nameset *list, int bestLast, void *context);
/* A ranking the choosers' order may follow after sorting, given by whoever knows what it is
 * based on; a NULL rank (or a NULL ranking) for none. */
typedef struct list_ranking {
    list_ranker rank;
    void *context;
} list_ranking;
/* Ranks a sorted list for a chooser in place, when ranking has a rank. The full-screen
 * chooser opens at the end of the list and asks for bestLast. */
void rank_for_choosing(nameset *list, int bestLast, const list_ranking *ranking);

#endif
