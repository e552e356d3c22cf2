/* The search of tree data files for a directory fragment. */
#ifndef ZUB_TREESEARCH_H
#define ZUB_TREESEARCH_H

#include <stddef.h>

#include "data/dupindex.h"
#include "records/nameset.h"

/* How a big file's search is shared among threads. A file of at least twice rangeMin bytes
 * is searched in ranges of at least that size, one thread each; a range keeps its matches in
 * blocks of keepBlock bytes (bigger for a path that needs it); ranges that found at least
 * bulkTake matches between them have them taken into the lists by several threads at once,
 * a quarter of it each at least. 0 takes the default; tests make them small to reach those
 * paths with small files. */
typedef struct TreeSearchSizes {
    size_t rangeMin, keepBlock, bulkTake;
} TreeSearchSizes;
/* sizes (may be NULL) with every 0 replaced by its default. */
TreeSearchSizes treeSearchSizes(const TreeSearchSizes *sizes);

/* One search over several tree files into the same lists. */
typedef struct TreeSearch {
    const char *fragment;
    int icase;
    int wildonly;
    nameset *perfect, *wild; /* the matches so far; new ones are appended */
    nameset *bans, *filters;
    DupIndex *perfectIndex, *wildIndex; /* the duplicate indexes of perfect and wild, or NULL */
    int threads; /* the most threads the search uses; 0: the processors given */
    TreeSearchSizes sizes;
} TreeSearch;

/* Searches one tree file for the fragment: perfect matches into perfect, wild ones into wild
 * (only while perfect is empty), after the ban, duplicate and filter tests. relative 1
 * prefixes each line with the tree file's directory. Reports an unopenable file and
 * leaves the lists unchanged; over-long lines are reported and split, never fatal. */
void searchTreeFile(const TreeSearch *search, const char *treefile, int relative);
/* Searches paths as if they were the lines of a tree file (not relative): the same
 * matching and tests into the same lists. Paths too long for a tree-file line are skipped. */
void searchPaths(const TreeSearch *search, const char *const *paths, size_t count);
/* The same for one file on its own, with indexes that last for this call. */
void scanfile(const char *fragment, const char *treefile, int icase, nameset *perfect,
              nameset *wild, nameset *bans, nameset *filters, int relative, int wildonly);

#endif
