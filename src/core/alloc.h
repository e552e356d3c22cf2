/* The one way to allocate: every helper either returns usable memory or ends the run through
 * malloc_error, so no caller tests for NULL. `where` names the caller in the report. */
#ifndef ZUB_ALLOC_H
#define ZUB_ALLOC_H

#include <stddef.h>

/* Writes BEL and the "no space left for allocation" message naming where, then exits with
 * status 1. */
[[noreturn]] void malloc_error(const char *where);

/* size bytes, uninitialised. A size of 0 still gives a block that free() takes. */
void *xmalloc(size_t size, const char *where);

/* count * size bytes, cleared; a product that overflows is reported like a failed allocation. */
void *xcalloc(size_t count, size_t size, const char *where);

/* old (which may be NULL) resized to size bytes. On failure the run ends, so old is never left
 * to the caller to free. */
void *xrealloc(void *old, size_t size, const char *where);

/* old resized to count * size bytes, the product checked for overflow. */
void *xreallocarray(void *old, size_t count, size_t size, const char *where);

/* A copy of text in its own block. */
char *xstrdup(const char *text, const char *where);

#endif
