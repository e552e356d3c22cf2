/* The status of zub-watch: a file below the user's cache directory that a running
 * watcher holds locked, with its process number in it. */
#ifndef ZUB_WATCHSTATUS_H
#define ZUB_WATCHSTATUS_H

/* cache/zub/watcher into out (DD_MAXPATH bytes): 0, or -1 with out "" without a cache
 * directory or when the name does not fit. */
int watchstatus_path(const char *cache, char *out);

/* For zub -V: whether a watcher runs for this user (its status lies below cache, the
 * user's cache directory) and when the tree file last changed; nothing when no watcher
 * ever ran. */
void print_watch_status(const char *cache, const char *treefile);

#endif
