/* The wildcard matcher used by searches, bans, excludes, filters and the browser. */
#ifndef ZUB_MATCH_H
#define ZUB_MATCH_H

#include <stddef.h>

/* 1 when the whole string matches the whole pattern (*, ?, [set], \ escapes). With icase
 * both sides are folded to lower case. Malformed patterns simply do not match. In a UTF-8
 * locale '?' and a set take one character, and folding goes beyond ASCII (towlower); a
 * byte that is not valid there is a character of its own that equals only itself. */
int dd_match(const char *string, const char *pattern, int icase);
/* 1 when a and b are the same text with letter case ignored as dd_match ignores it. */
int dd_fold_equal(const char *a, const char *b);
/* 1 when folding text as dd_match does is more than lowering its ASCII letters. */
int dd_fold_beyond_ascii(const char *text);
/* Writes text folded to lower case as dd_match folds it into out, NUL-terminated, when it
 * fits in room bytes (otherwise out gets an empty text). Returns the folded length. Texts
 * that are equal to dd_fold_equal fold to the same bytes, so the result can be hashed. */
size_t dd_fold_text(char *out, size_t room, const char *text);
/* Bytes at the start of pattern that every string it matches shares at the same offsets:
 * literals (equal after lowering ASCII letters, with icase) and '?' where it stands for
 * exactly one byte. Lines that differ there cannot match, whatever the locale. */
size_t dd_fixed_prefix(const char *pattern, int icase);
/* The longest run of plain or escaped ASCII characters among the first len bytes of
 * pattern, outside sets and between wildcards, letters lowered, into run (at least len
 * bytes); its length. A string the pattern matches holds the run, in some letter case. */
int dd_literal_run(const char *pattern, int len, char *run);
/* 1 when text holds run (runLen bytes, letters lowered as dd_literal_run gives it) in any
 * letter case of text's ASCII letters. */
int dd_holds_run(const char *text, const char *run, size_t runLen);
/* From the '[' at i of pattern (len bytes), the index after the set's closing ']', or -1
 * when it never closes; read as the matcher reads a set: "[]" and "[!]" are empty, a
 * backslash escapes. */
int dd_set_end(const char *pattern, int len, int i);
/* 1 when text holds an unescaped '*', '?' or '['. */
int dd_iswild(const char *text);

#endif
