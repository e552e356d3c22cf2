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
/* As zub_fixpath, but only '/' separates: for paths read from the disk, whose names may hold
 * a backslash like any other byte. */
void zub_fixpath_names(char *path, int size);
/* Less than zub_fixpath_names, for names stored or compared byte for byte (a line of a
 * tree file being removed, a directory the system gave): runs of '/' become one and a
 * trailing '/' goes (not the root's); "." components and a drive letter stay as they are.
 * Works on len bytes in place, NUL bytes included, so it cannot be zub_fixpath_names;
 * returns the new length. */
size_t zub_tidypath(char *path, size_t len);

#endif
