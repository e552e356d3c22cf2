/* Tree data files: reading them and searching them for a directory fragment. */
#ifndef ZUB_TREESEARCH_H
#define ZUB_TREESEARCH_H

#include "nameset.h"

/* Appends one owned, normalised copy per non-empty line. An unopenable file is reported
 * unless quiet, and adds nothing. */
void read_treefile(const char *filename, nameset *set, int quiet);
/* The same for a relative tree file: each line prefixed with the file's directory (a line
 * too long with it is reported and skipped). */
void read_relative_treefile(const char *filename, nameset *set, int quiet);

/* Searches one tree file for fragment: perfect matches into perfect, wild ones into wild
 * (only while perfect is empty), after the ban, duplicate and filter tests. relative 1
 * prefixes each line with the tree file's directory. Reports an unopenable file and
 * leaves the lists unchanged; over-long lines are reported and split, never fatal. */
void scanfile(const char *fragment, const char *treefile, int icase, nameset *perfect,
              nameset *wild, nameset *bans, nameset *filters, int relative, int wildonly);

/* The report of a line longer than limit characters, which every line reader splits. */
void report_long_line(int limit);

/* Index of the first pattern matching path or a directory above it; -1 when none. */
int pathInNameset(const char *path, nameset *set);
/* 1 when the path is filtered out, 0 when it may be offered. */
int check_filter(const char *path, nameset *filters);
/* 1 when list already holds path, ignoring letter case. */
int check_double_match(const char *path, nameset *list);

#endif
