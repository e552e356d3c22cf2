/* Text helpers: owned copies, concatenation, exact lookup in a nameset. */
#ifndef ZUB_TEXT_H
#define ZUB_TEXT_H

#include <stddef.h>

#include "records/nameset.h"

/* New strings are owned by the caller and released with free(). */
char *textNew(const char *text); /* NULL for NULL */
char *textNewSize(int size);     /* uninitialised; NULL when size <= 0 */
int eqText(const char *a, const char *b);
/* Copies at most size - 1 characters of text into buffer and always terminates it. */
void textCopy(char *buffer, const char *text, size_t size);

/* Index of the first non-NULL slot equal to text (byte for byte), or -1. */
int inNameset(const char *text, nameset *set);

char *concat(const char *a, const char *b);

#endif
