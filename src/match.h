/* The wildcard matcher used by searches, bans, excludes, filters and the browser. */
#ifndef ZUB_MATCH_H
#define ZUB_MATCH_H

/* 1 when the whole string matches the whole pattern (*, ?, [set], \ escapes). With icase
 * both sides are folded to lower case. Malformed patterns simply do not match. */
int dd_match(const char *string, const char *pattern, int icase);
/* 1 when text holds an unescaped '*', '?' or '['. */
int dd_iswild(const char *text);

#endif
