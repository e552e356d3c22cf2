/* Text helpers: owned string copies and concatenations, exact lookup in a nameset, and the
 * reusable repeat buffers that indentation and padding are drawn from. */
#include "records/Text.h"

#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/alloc.h"

static char *joinTexts(const char *const *parts, int count, const char *where);
static char *formatted(const char *format, ...);

/* One intset for the whole run, handed out by matchNameset. */
static intset *matches = NULL;
/* The repeat buffers, one per index, kept and reused across calls. */
static nameset *repeatBuffers = NULL;

char *textNew(const char *text) {
    if (text == NULL) return NULL;
    size_t length = strlen(text);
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

int matchCountNameset(const char *text, nameset *set) {
    int count = 0;
    if (text == NULL) return 0;
    for (int i = 0; i < getSizeOfNamesetArray(set); i++)
        if (eqText(text, set->array[i])) count++;
    return count;
}

intset *matchNameset(const char *text, nameset *set) {
    if (matches == NULL)
        matches = intsetNew();
    else
        setSizeOfIntset(matches, 0);
    if (text == NULL) return matches;
    for (int i = 0; i < getSizeOfNamesetArray(set); i++)
        if (eqText(text, set->array[i])) addToIntset(i, matches);
    return matches;
}

/* A NULL part counts as empty rather than crashing the caller. */
static char *joinTexts(const char *const *parts, int count, const char *where) {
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

char *concat3(const char *a, const char *b, const char *c) {
    const char *parts[] = {a, b, c};
    return joinTexts(parts, 3, "concat3()");
}

char *concat4(const char *a, const char *b, const char *c, const char *d) {
    const char *parts[] = {a, b, c, d};
    return joinTexts(parts, 4, "concat4()");
}

static char *formatted(const char *format, ...) {
    char buffer[64];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return textNew(buffer);
}

char *intToString(int i) { return formatted("%d", i); }

char *doubleToString(double d) { return formatted("%g", d); }

char *repeatOnBuffer(const char *text, int count, int index) {
    if (index < 0) index = 0;
    if (count < 0) count = 0;
    if (text == NULL) text = "";
    size_t length = strlen(text);
    if (length != 0 && (size_t)count > ((size_t)INT_MAX - 1) / length)
        malloc_error("textNewSize(size)");
    int size = (int)(length * (size_t)count + 1);
    if (repeatBuffers == NULL) repeatBuffers = namesetNew();
    char *buffer = elementAtNamesetArray(index, repeatBuffers);
    if (buffer == NULL) {
        buffer = textNewSize(size);
    } else {
        buffer = (char *)xrealloc(buffer, (size_t)size, "textNewSize(size)");
    }
    putElementAtNamesetArray(buffer, index, repeatBuffers);
    char *end = buffer;
    for (int i = 0; i < count; i++) {
        memcpy(end, text, length);
        end += length;
    }
    *end = '\0';
    return buffer;
}

char *spacesOnBuffer(int count, int index) { return repeatOnBuffer(" ", count, index); }

char *TabOnBuffer(int count, int index) {
    if (count < 0) count = 0;
    if (count > INT_MAX / 3) malloc_error("textNewSize(size)");
    return repeatOnBuffer(" ", 3 * count, index);
}

char *repeat(const char *text, int count) { return repeatOnBuffer(text, count, 0); }

char *spaces(int count) { return spacesOnBuffer(count, 0); }

char *Tab(int count) { return TabOnBuffer(count, 0); }

void vrem_beep(int n) {
    for (int i = 0; i < n; i++) fputc(7, stderr);
    if (n > 0) fflush(stderr);
}
