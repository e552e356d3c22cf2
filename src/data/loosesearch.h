/* The looser second try over the tree files and the visited directories, made when the
 * usual search found nothing at all. */
#ifndef ZUB_LOOSESEARCH_H
#define ZUB_LOOSESEARCH_H

#include <stddef.h>

#include "base/loosematch.h"
#include "data/dupindex.h"
#include "data/treesearch.h"
#include "records/nameset.h"

typedef struct LooseSearch {
    const LoosePattern *pattern;
    nameset *found; /* the matches so far; new ones are appended */
    nameset *bans, *filters;
    DupIndex *index;       /* the duplicate index of found, or NULL */
    int threads;           /* the most threads the search uses; 0: the processors given */
    TreeSearchSizes sizes; /* as the usual search's */
} LooseSearch;

/* Appends the paths of treefile that match loosely, after the ban, filter and duplicate
 * tests, in file order; relative 1 prefixes each line with the tree file's directory. The
 * usual search has read the file just before and said what was wrong with it, so a file
 * that cannot be opened, an over-long line and a relative path too long are skipped
 * without a word. */
void looseSearchTreeFile(const LooseSearch *search, const char *treefile, int relative);
/* The same for paths, as if they were the lines of a tree file (not relative). */
void looseSearchPaths(const LooseSearch *search, const char *const *paths, size_t count);

#endif
