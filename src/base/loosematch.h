/* The looser match tried when a fragment finds nothing the usual way: each '/'-separated
 * part of the fragment inside a component of the path, the parts in order in different
 * components, the last part inside the last component. In a UTF-8 locale accents are
 * folded away on both sides first. */
#ifndef ZUB_LOOSEMATCH_H
#define ZUB_LOOSEMATCH_H

#include <stddef.h>

/* A fragment prepared for looseMatch; free with looseFree. */
typedef struct LoosePattern {
    int count;     /* parts; 0 when the fragment holds none (only '/'s) */
    char **parts;  /* each "*PART*", accents folded when fold is 1; owned */
    char *lastRun; /* the longest literal run of the last part, ASCII letters lowered */
    size_t lastRunLen;
    int icase;
    int fold;       /* accents are folded: the locale is UTF-8 */
    int singleByte; /* every byte is a character, and only ASCII letters change case */
} LoosePattern;

/* Prepares fragment for matching with the letter-case rule icase. Returns the number of
 * parts: 0 means no path can match (nothing is held then, but looseFree is still safe). */
int looseCompile(LoosePattern *p, const char *fragment, int icase);
void looseFree(LoosePattern *p);
/* 1 when path (len bytes, no trailing '/', a NUL after them) matches the prepared
 * fragment. */
int looseMatch(const LoosePattern *p, const char *path, size_t len);

/* 1 when the locale's character set is UTF-8, where accents are folded. */
int accentsFoldable(void);
/* Writes text (len bytes) into out with the accents of Latin letters taken off: letters
 * with diacritics become their base letter, combining marks go; every other byte, invalid
 * UTF-8 too, is copied. out holds at least len + 1 bytes (folding never lengthens a
 * text); it is NUL-terminated. Returns the folded length. */
size_t foldAccents(char *out, const char *text, size_t len);

#endif
