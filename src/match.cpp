/* The wildcard matcher. It runs on every line of every tree file a search reads, so it
 * never allocates and walks the pattern in one loop: after a '*' only that star's
 * position is kept for backtracking, because once a later '*' is reached no other split
 * for an earlier one can succeed where this one failed (the string would only be
 * shorter). Case folding is ASCII only, through a table. */
#include "match.h"

#include <string.h>

namespace {

/* Byte maps: identity for exact comparison, A-Z to a-z for folded comparison. */
struct FoldTable {
    unsigned char map[256];
    constexpr explicit FoldTable(bool lower) : map() {
        for (int i = 0; i < 256; i++)
            map[i] = (unsigned char)(lower && i >= 'A' && i <= 'Z' ? i + ('a' - 'A') : i);
    }
};

constexpr FoldTable kSame(false);
constexpr FoldTable kLower(true);

}  // namespace

static int match_set(const unsigned char **pattern, unsigned char c, const unsigned char *fold);
static int is_plain(unsigned char c);
static const unsigned char *next_start(const unsigned char *after_star, const unsigned char *s,
                                       const unsigned char *fold);
static int match_plain_tail(const unsigned char *tail, const unsigned char *s,
                            const unsigned char *fold);

/* At *pattern the text just after '['; c is the folded string character. Returns 1 when
 * the set accepts c and moves *pattern past the closing ']', 0 when it does not, -1 when
 * the set never closes. */
static int match_set(const unsigned char **pattern, unsigned char c, const unsigned char *fold) {
    const unsigned char *p = *pattern;
    int negate = 0;
    int found = 0;
    if (*p == '!' || *p == '^') {
        negate = 1;
        p++;
    }
    if (*p == ']') {
        p++; /* "[]" and "[!]": an empty set */
    } else {
        int pending = 0;
        unsigned char start = 0;
        for (;;) {
            unsigned char m = *p;
            if (m == '\0') return -1;
            if (m == ']') {
                p++;
                break; /* a range still open here tests nothing */
            }
            if (m == '\\') {
                m = *++p;
                if (m == '\0') return -1;
            }
            m = fold[m];
            p++;
            if (*p == '-') {
                /* A member followed by a dash only starts a range; an earlier open start
                 * is dropped. A leading dash never gets here as a marker: it was read as
                 * the member itself. */
                start = m;
                pending = 1;
                p++;
                continue;
            }
            if (pending) {
                if (c >= start && c <= m) found = 1;
                pending = 0;
            } else if (c == m) {
                found = 1;
            }
        }
    }
    *pattern = p;
    return found != negate;
}

static int is_plain(unsigned char c) {
    return c != '\0' && c != '*' && c != '?' && c != '[' && c != '\\';
}

int dd_match(const char *string, const char *pattern, int icase) {
    const unsigned char *fold = icase ? kLower.map : kSame.map;
    const unsigned char *s = (const unsigned char *)string;
    const unsigned char *p = (const unsigned char *)pattern;
    const unsigned char *star_p = nullptr; /* pattern just after the last '*' */
    const unsigned char *star_s = nullptr; /* string position that star is trying */

    for (;;) {
        unsigned char pc = *p;
        int ok;
        if (pc == '*') {
            if (p[1] == '\0') return 1;
            /* Out of string at a '*': no split of any earlier star can do better. */
            if (*s == '\0') return 0;
            star_p = ++p;
            /* A plain tail after the star, as in "*src", can only match at the end. */
            int tail = match_plain_tail(star_p, s, fold);
            if (tail >= 0) return tail;
            star_s = next_start(star_p, s, fold);
            if (!star_s) return 0;
            s = star_s;
            continue;
        }
        if (pc == '\0') {
            if (*s == '\0') return 1;
            ok = 0;
        } else if (pc == '?') {
            ok = *s != '\0';
            if (ok) {
                s++;
                p++;
            }
        } else if (pc == '[') {
            ok = 0;
            if (*s != '\0') {
                const unsigned char *q = p + 1;
                int r = match_set(&q, fold[*s], fold);
                /* An unclosed set fails at this place for every split: no match. */
                if (r < 0) return 0;
                if (r) {
                    ok = 1;
                    s++;
                    p = q;
                }
            }
        } else if (pc == '\\') {
            if (p[1] == '\0') return 0;
            ok = fold[p[1]] == fold[*s];
            if (ok) {
                s++;
                p += 2;
            }
        } else {
            ok = fold[pc] == fold[*s];
            if (ok) {
                s++;
                p++;
            }
        }
        if (ok) continue;
        if (!star_p) return 0;
        if (*++star_s == '\0') return 0;
        star_s = next_start(star_p, star_s, fold);
        if (!star_s) return 0;
        s = star_s;
        p = star_p;
    }
}

/* The first position from s (not at the end of the string) where the pattern after a
 * '*' can start to match, or NULL when there is none. Only a plain or escaped character
 * after the star narrows it down. */
static const unsigned char *next_start(const unsigned char *after_star, const unsigned char *s,
                                       const unsigned char *fold) {
    unsigned char lit = *after_star;
    if (lit == '\\') {
        lit = after_star[1];
        if (lit == '\0') return nullptr; /* a trailing escape never matches */
    } else if (!is_plain(lit)) {
        return s;
    }
    if (fold == kSame.map) return (const unsigned char *)strchr((const char *)s, lit);
    unsigned char want = fold[lit];
    while (*s != '\0' && fold[*s] != want) s++;
    return *s != '\0' ? s : nullptr;
}

/* When the pattern after a '*' holds no special character, the match is decided by the
 * end of the string: 1 or 0. -1 when the tail is not plain. s is not at its end. */
static int match_plain_tail(const unsigned char *tail, const unsigned char *s,
                            const unsigned char *fold) {
    const unsigned char *t = tail;
    while (is_plain(*t)) t++;
    if (*t != '\0') return -1;
    size_t tailLength = (size_t)(t - tail);
    size_t length = strlen((const char *)s);
    if (length < tailLength) return 0;
    const unsigned char *end = s + (length - tailLength);
    if (fold == kSame.map) return memcmp(end, tail, tailLength) == 0;
    for (size_t i = 0; i < tailLength; i++)
        if (fold[end[i]] != fold[tail[i]]) return 0;
    return 1;
}

int dd_iswild(const char *text) {
    if (!text) return 0;
    for (const char *t = text; *t; t++) {
        if (*t == '\\') {
            if (*++t == '\0') return 0;
        } else if (*t == '*' || *t == '?' || *t == '[') {
            return 1;
        }
    }
    return 0;
}
