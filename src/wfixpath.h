/* Path normalisation into the program's internal form. */
#ifndef ZUB_WFIXPATH_H
#define ZUB_WFIXPATH_H

/* Forward slashes, lower-case drive letter, no empty or "." components, ".." kept, no
 * trailing slash. Rewrites path in place; never writes past size bytes. */
void zub_fixpath(char *path, int size);

#endif
