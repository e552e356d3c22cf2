/* The checked allocation path and the one report of an exhausted heap: nothing can be done
 * without memory, so say where it ran out and end the run. This is the only file that calls
 * the C library's allocators directly. */
#include "core/alloc.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/common.h"

void malloc_error(const char *where) {
    fputc(7, stderr);
    fprintf(stderr,
            _("Zub: error in '%s', no space left for allocation\nZub: Insufficient memory\n"),
            where ? where : "");
    fflush(stderr);
    exit(1);
}

void *xmalloc(size_t size, const char *where) {
    // malloc(0) may answer NULL without having failed.
    void *block = malloc(size ? size : 1);
    if (block == NULL) malloc_error(where);
    return block;
}

void *xcalloc(size_t count, size_t size, const char *where) {
    if (count == 0 || size == 0) count = size = 1;
    void *block = calloc(count, size);
    if (block == NULL) malloc_error(where);
    return block;
}

void *xrealloc(void *old, size_t size, const char *where) {
    // realloc(p, 0) may free p and answer NULL.
    void *block = realloc(old, size ? size : 1);
    if (block == NULL) malloc_error(where);
    return block;
}

void *xreallocarray(void *old, size_t count, size_t size, const char *where) {
    if (size != 0 && count > SIZE_MAX / size) malloc_error(where);
    return xrealloc(old, count * size, where);
}

char *xstrdup(const char *text, const char *where) {
    size_t length = strlen(text) + 1;
    char *copy = (char *)xmalloc(length, where);
    memcpy(copy, text, length);
    return copy;
}
