/* The duplicate test of the searches: whether a list already holds a path, letter case
 * ignored, kept fast for big lists by an index the caller owns. */
#ifndef ZUB_DUPINDEX_H
#define ZUB_DUPINDEX_H

#include <stdint.h>

#include "records/nameset.h"

typedef struct DupIndex DupIndex;

/* A new, empty index; it learns its list at the first test. */
DupIndex *dupIndexNew(void);
void freeDupIndex(DupIndex *index);

/* 1 when list already holds path, ignoring letter case; 0 also for a NULL path or list. */
int check_double_match(const char *path, nameset *list);
/* The same through index (NULL: none), for a list tested again and again: the index serves
 * one list at a time and follows its changes; given another list it starts over. */
int check_double_match_indexed(const char *path, nameset *list, DupIndex *index);

/* The hash the index files path under; may be computed ahead, in another thread. */
uint32_t dupIndexHash(const char *path);
/* check_double_match_indexed with path's hash given, and when list does not hold path,
 * appends path itself (owned) to list: 1 then, 0 when it was a duplicate (path is then
 * still the caller's). */
int addUnlessDouble(char *path, uint32_t hash, nameset *list, DupIndex *index);
/* The same with a copy of path, made only to be kept. */
void addCopyUnlessDouble(const char *path, nameset *list, DupIndex *index);

#endif
