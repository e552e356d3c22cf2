/* Paths held against lists of patterns: bans and excludes cover a directory and everything
 * below it; filters let through only what one of them matches. */
#ifndef ZUB_PATHLIST_H
#define ZUB_PATHLIST_H

#include "records/nameset.h"

/* Index of the first pattern matching path or a directory above it; -1 when none. */
int pathInNameset(const char *path, nameset *set);
/* 1 when the path is filtered out, 0 when it may be offered. */
int check_filter(const char *path, nameset *filters);
/* 1 when a search leaves path out: a ban covers it, or the filters do not let it through. */
int pathlist_left_out(const char *path, nameset *bans, nameset *filters);

#endif
