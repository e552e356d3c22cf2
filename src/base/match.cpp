/* The wildcard matcher. It runs on every line of every tree file a search reads, so it
 * never allocates and walks the pattern in one loop: after a '*' only that star's
 * position is kept for backtracking, because once a later '*' is reached no other split
 * for an earlier one can succeed where this one failed (the string would only be
 * shorter).
 *
 * In a single-byte locale every byte is a character and only ASCII letters fold, through
 * a table. In a multibyte locale (UTF-8) a pattern or string that holds a byte above
 * ASCII is matched character by character: '?' and a set take one character, and
 * characters beyond ASCII fold with towlower(). ASCII letters always fold as A-Z to a-z,
 * so no locale's special case (a dotless i) changes what ASCII patterns find. Texts of
 * ASCII only, the common case, keep the byte matcher and are never decoded. */
#include "base/match.h"

#include <limits.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>
#include <wctype.h>

#include "core/common.h"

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

/* A character for the multibyte matcher: the wide character, or a byte that does not
 * begin a valid character, marked above every wide character so it equals only itself. */
typedef uint32_t mchar;
static const mchar BAD_BYTE = 0x80000000u;

static int match_set(const unsigned char **pattern, unsigned char c, const unsigned char *fold);
static int is_ascii(const unsigned char *text);
static mchar read_char(const unsigned char **text, int icase);
static int mb_match_set(const unsigned char **pattern, mchar c, int icase);
static int mb_match(const unsigned char *s, const unsigned char *p, int icase);
static int is_plain(unsigned char c);
static const unsigned char *next_start(const unsigned char *after_star, const unsigned char *s,
                                       const unsigned char *fold);
static int match_plain_tail(const unsigned char *tail, const unsigned char *s,
                            const unsigned char *fold);

/* At *pattern the text just after '['; c is the folded string character, readMember reads
 * one (unescaped) member at *p, folded, and moves past it. Returns 1 when the set accepts c
 * and moves *pattern past the closing ']', 0 when it does not, -1 when the set never
 * closes. One walk for bytes and for characters, so that both read a set alike. */
template <typename Char, typename ReadMember>
static int matchSetWith(const unsigned char **pattern, Char c, ReadMember readMember) {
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
        Char start = 0;
        for (;;) {
            if (*p == '\0') return -1;
            if (*p == ']') {
                p++;
                break; /* a range still open here tests nothing */
            }
            if (*p == '\\' && *++p == '\0') return -1;
            Char m = readMember(&p);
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

static int match_set(const unsigned char **pattern, unsigned char c, const unsigned char *fold) {
    return matchSetWith(pattern, c, [fold](const unsigned char **p) { return fold[*(*p)++]; });
}

static int is_plain(unsigned char c) {
    return c != '\0' && c != '*' && c != '?' && c != '[' && c != '\\';
}

static int is_ascii(const unsigned char *text) {
    unsigned char any = 0;
    while (*text) any |= *text++;
    return any < 0x80;
}

/* The character at *text (not at its end), folded when icase; moves *text past it. */
static mchar read_char(const unsigned char **text, int icase) {
    const unsigned char *t = *text;
    if (*t < 0x80) {
        (*text)++;
        return icase ? kLower.map[*t] : *t;
    }
    size_t max = (size_t)MB_CUR_MAX, n = 1;
    while (n < max && t[n] != '\0') n++; /* never read past the end */
    mbstate_t state;
    memset(&state, 0, sizeof state);
    wchar_t wc;
    size_t used = mbrtowc(&wc, (const char *)t, n, &state);
    if (used == (size_t)-1 || used == (size_t)-2 || used == 0) {
        (*text)++;
        return BAD_BYTE | *t;
    }
    *text += used;
    return (mchar)(icase ? towlower((wint_t)wc) : (wint_t)wc);
}

/* match_set for characters: members and ranges read as characters. */
static int mb_match_set(const unsigned char **pattern, mchar c, int icase) {
    return matchSetWith(pattern, c,
                        [icase](const unsigned char **p) { return read_char(p, icase); });
}

/* dd_match for characters: the same walk, one character at a time. */
static int mb_match(const unsigned char *s, const unsigned char *p, int icase) {
    const unsigned char *star_p = nullptr;
    const unsigned char *star_s = nullptr;
    for (;;) {
        unsigned char pc = *p;
        int ok = 0;
        if (pc == '*') {
            if (p[1] == '\0') return 1;
            if (*s == '\0') return 0;
            star_p = ++p;
            star_s = s;
            continue;
        }
        if (pc == '\0') {
            if (*s == '\0') return 1;
        } else if (pc == '\\' && p[1] == '\0') {
            return 0;
        } else if (*s != '\0') {
            const unsigned char *t = s;
            mchar c = read_char(&t, icase);
            if (pc == '?') {
                ok = 1;
                p++;
            } else if (pc == '[') {
                const unsigned char *q = p + 1;
                int r = mb_match_set(&q, c, icase);
                if (r < 0) return 0;
                if (r) {
                    ok = 1;
                    p = q;
                }
            } else {
                const unsigned char *q = pc == '\\' ? p + 1 : p;
                if (read_char(&q, icase) == c) {
                    ok = 1;
                    p = q;
                }
            }
            if (ok) s = t;
        }
        if (ok) continue;
        if (!star_p) return 0;
        read_char(&star_s, 0);
        if (*star_s == '\0') return 0;
        s = star_s;
        p = star_p;
    }
}

int dd_match(const char *string, const char *pattern, int icase) {
    if (MB_CUR_MAX > 1 &&
        !(is_ascii((const unsigned char *)pattern) && is_ascii((const unsigned char *)string)))
        return mb_match((const unsigned char *)string, (const unsigned char *)pattern, icase);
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

int dd_fold_equal(const char *a, const char *b) {
    const unsigned char *p = (const unsigned char *)a, *q = (const unsigned char *)b;
    if (MB_CUR_MAX == 1) {
        while (*p && kLower.map[*p] == kLower.map[*q]) p++, q++;
        return kLower.map[*p] == kLower.map[*q];
    }
    for (;;) {
        if (*p < 0x80 && *q < 0x80) {
            if (kLower.map[*p] != kLower.map[*q]) return 0;
            if (*p == '\0') return 1;
            p++, q++;
        } else {
            /* One side may be ASCII: U+0130 and U+212A fold to i and k. */
            if (*p == '\0' || *q == '\0') return 0;
            if (read_char(&p, 1) != read_char(&q, 1)) return 0;
        }
    }
}

int dd_fold_beyond_ascii(const char *text) {
    return MB_CUR_MAX > 1 && !is_ascii((const unsigned char *)text);
}

size_t dd_fold_text(char *out, size_t room, const char *text) {
    const unsigned char *t = (const unsigned char *)text;
    size_t total = 0;
    int fits = room > 0;
    while (*t) {
        char piece[MB_LEN_MAX];
        size_t n;
        if (*t < 0x80 || MB_CUR_MAX == 1) {
            piece[0] = (char)kLower.map[*t++];
            n = 1;
        } else {
            const unsigned char *at = t;
            mchar c = read_char(&t, 1);
            mbstate_t state;
            memset(&state, 0, sizeof state);
            n = c & BAD_BYTE ? (size_t)-1 : wcrtomb(piece, (wchar_t)c, &state);
            if (n == (size_t)-1) { /* a byte that is no character stays as it is */
                piece[0] = (char)*at;
                n = 1;
            }
        }
        if (fits && total + n < room)
            memcpy(out + total, piece, n);
        else
            fits = 0;
        total += n;
    }
    if (room > 0) out[fits ? total : 0] = '\0';
    return total;
}

size_t dd_fixed_prefix(const char *pattern, int icase) {
    const unsigned char *p = (const unsigned char *)pattern;
    size_t n = 0;
    if (MB_CUR_MAX == 1) {
        while (p[n] && !strchr("*[\\", p[n])) n++;
        return n;
    }
    for (;;) {
        unsigned char c = p[n];
        if (c == '\0' || c == '*' || c == '[' || c == '\\' || c == '?') return n;
        if (c < 0x80) {
            /* U+0130 and U+212A fold to i and k: a name may hold them for the letter. */
            if (icase && ((c | 0x20) == 'i' || (c | 0x20) == 'k')) return n;
            n++;
            continue;
        }
        if (icase) return n;
        const unsigned char *t = p + n;
        if (read_char(&t, 0) & BAD_BYTE) return n;
        n = (size_t)(t - p);
    }
}

int dd_literal_run(const char *filter, int len, char *run) {
    char current[DD_MAXPATH];
    int best = 0, n = 0;
    for (int i = 0; i <= len;) {
        unsigned char c = i < len ? (unsigned char)filter[i] : 0;
        int literal = 0;
        if (i == len) {
            i++;
        } else if (c == '\\' && i + 1 < len) {
            c = (unsigned char)filter[i + 1];
            i += 2;
            literal = c < 128;
        } else if (c == '[') {
            i = dd_set_end(filter, len, i);
            if (i < 0) i = len;
        } else {
            i++;
            literal = c != '*' && c != '?' && c < 128;
        }
        if (literal) {
            current[n++] = (char)(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
        } else {
            if (n > best) {
                memcpy(run, current, (size_t)n);
                best = n;
            }
            n = 0;
        }
    }
    return best;
}

int dd_holds_run(const char *text, const char *run, size_t runLen) {
    if (runLen == 0) return 1;
    /* The library's character search finds the places where it may begin. */
    char first[3] = {run[0], 0, 0};
    if (run[0] >= 'a' && run[0] <= 'z') first[1] = (char)(run[0] - ('a' - 'A'));
    for (const char *p = strpbrk(text, first); p; p = strpbrk(p + 1, first)) {
        size_t k = 1;
        while (k < runLen) {
            unsigned char c = (unsigned char)p[k];
            if ((c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c) != (unsigned char)run[k]) break;
            k++;
        }
        if (k == runLen) return 1;
    }
    return 0;
}

int dd_set_end(const char *filter, int len, int i) {
    i++;
    if (i < len && (filter[i] == '!' || filter[i] == '^')) i++;
    if (i < len && filter[i] == ']') return i + 1;
    while (i < len) {
        char m = filter[i++];
        if (m == ']') return i;
        if (m == '\\') i++;
    }
    return -1;
}
