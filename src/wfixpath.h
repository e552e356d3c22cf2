/* Path normalisation into the program's internal form. */
#ifndef ZUB_WFIXPATH_H
#define ZUB_WFIXPATH_H

#include <stddef.h>

/* Forward slashes, lower-case drive letter, no empty or "." components, ".." kept, no
 * trailing slash. Rewrites path in place; never writes past size bytes: a result longer
 * than size - 1 characters is cut there, inside a component if need be, and never ends in
 * a separator added by the cut. Only the work buffer for sizes above DD_MAXPATH can fail
 * (reported; path then unchanged). */
void zub_fixpath(char *path, int size);
/* The tidying for names that come from the disk or from files, where a backslash is a
 * character like any other: runs of '/' become one, a trailing '/' goes (not the root's).
 * Works on len bytes in place, NUL bytes included; returns the new length. */
size_t zub_tidypath(char *path, size_t len);
/* As zub_fixpath, but only '/' separates: for paths read from the disk, whose names may hold
 * a backslash like any other byte. */
void zub_fixpath_names(char *path, int size);

#endif
