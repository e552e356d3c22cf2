/* Text helpers: owned string copies and concatenations, exact lookup in a nameset. */
#include "records/Text.h"

#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include "core/alloc.h"

// Builds owned strings in two ways, a plain copy through textNewSize and a measure-then-fill join
// behind concat, and compares strings so that NULL equals nothing, not even NULL. Sizes are kept
// within the range of int, and a larger one ends the run through malloc_error. textCopy is the
// exception that writes into a buffer of the caller's and cuts what does not fit.
static char *joinTexts(const char *const *parts, int count, const char *where);

char *textNew(const char *text) {
    if (text == NULL) return NULL;
    size_t length = strlen(text);
    // The terminator needs one more byte, so a length of INT_MAX would overflow the int argument
    // below.
    if (length >= (size_t)INT_MAX) malloc_error("textNewSize(size)");
    char *copy = textNewSize((int)length + 1);
    memcpy(copy, text, length + 1);
    return copy;
}

char *textNewSize(int size) {
    if (size <= 0) return NULL;
    return (char *)xmalloc((size_t)size, "textNewSize(size)");
}

void textCopy(char *buffer, const char *text, size_t size) {
    if (size == 0) return;
    size_t length = strlen(text);
    // With size 4, abcdef is cut from 6 to 3 bytes, leaving room for the terminator.
    if (length >= size) length = size - 1;
    memcpy(buffer, text, length);
    buffer[length] = '\0';
}

int eqText(const char *a, const char *b) { return a != NULL && b != NULL && strcmp(a, b) == 0; }

int inNameset(const char *text, nameset *set) {
    if (text == NULL) return -1;
    for (int i = 0; i < getSizeOfNamesetArray(set); i++)
        if (eqText(text, set->array[i])) return i;
    return -1;
}

/* A NULL part counts as empty rather than crashing the caller. */
static char *joinTexts(const char *const *parts, int count, const char *where) {
    // Counts the terminator first: ab and cde need 6 bytes, and two NULL parts still give an owned
    // empty string.
    size_t total = 1;
    for (int i = 0; i < count; i++)
        if (parts[i]) total += strlen(parts[i]);
    if (total > (size_t)INT_MAX) malloc_error(where);
    char *joined = (char *)xmalloc(total, where);
    char *end = joined;
    for (int i = 0; i < count; i++) {
        if (parts[i] == NULL) continue;
        size_t length = strlen(parts[i]);
        memcpy(end, parts[i], length);
        end += length;
    }
    *end = '\0';
    return joined;
}

char *concat(const char *a, const char *b) {
    const char *parts[] = {a, b};
    return joinTexts(parts, 2, "concat()");
}
