/* The one report of an exhausted heap. */
#ifndef ZUB_ERROR_H
#define ZUB_ERROR_H

/* Writes BEL and the "no space left for allocation" message naming where, then exits with
 * status 1. Every allocation of the base layer and the records ends here on failure. */
[[noreturn]] void malloc_error(const char *where);

#endif
