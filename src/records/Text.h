/* Text helpers: owned copies, concatenation, exact lookup in a nameset, repeat buffers. */
#ifndef ZUB_TEXT_H
#define ZUB_TEXT_H

#include <stddef.h>

#include "records/intset.h"
#include "records/nameset.h"

/* New strings are owned by the caller and released with free(). */
char *textNew(const char *text); /* NULL for NULL */
char *textNewSize(int size);     /* uninitialised; NULL when size <= 0 */
int eqText(const char *a, const char *b);
/* Copies at most size - 1 characters of text into buffer and always terminates it. */
void textCopy(char *buffer, const char *text, size_t size);

/* Index of the first non-NULL slot equal to text (byte for byte), or -1. */
int inNameset(const char *text, nameset *set);
int matchCountNameset(const char *text, nameset *set);
/* A module intset, replaced by the next call; the caller must not free it. */
intset *matchNameset(const char *text, nameset *set);

char *concat(const char *a, const char *b);
char *concat3(const char *a, const char *b, const char *c);
char *concat4(const char *a, const char *b, const char *c, const char *d);
char *intToString(int i);
char *doubleToString(double d);

/* Module buffer number index, valid until the next call with the same index. */
char *repeatOnBuffer(const char *text, int count, int index);
char *spacesOnBuffer(int count, int index);
char *TabOnBuffer(int count, int index); /* a tab is three spaces */
char *repeat(const char *text, int count);
char *spaces(int count);
char *Tab(int count);

void vrem_beep(int n);

#endif
