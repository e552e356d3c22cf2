/* Tree data files: the line reader, reading a tree file into a list, and the search of one
 * tree file for a directory fragment with its ban, filter and duplicate tests.
 *
 * The search reads the whole tree file on every call, so the reader works on blocks sized
 * to stay in the cache and the search looks at 64 bytes at a time: when the name pattern
 * starts with a literal character, only lines whose last component begins with it (and
 * with the next fixed character) are tested, since every match of the pattern does;
 * otherwise every line is tested, found by its '\n' in the same way. Lines holding '\r'
 * or NUL, or of 1023 characters or more, go through a byte-at-a-time reader that applies
 * the line rules exactly. Results are those of testing every line in full.
 *
 * Limits: the patterns are allocated to the fragment's length, so a very long fragment is
 * matched as typed and simply finds nothing longer than a line. A relative prefix plus a
 * line over 1023 characters cannot form a path: that candidate is reported and skipped. A
 * ban entry too long to take its "/" and "*" suffix in a path buffer gets a buffer of its
 * own, so long entries still ban. */
#include "treesearch.h"

#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h> /* part of every x86-64 target */
#endif

#include "Error.h"
#include "Text.h"
#include "common.h"
#include "match.h"
#include "safefile.h"
#include "wfixpath.h"

static const size_t LINE_MAX_CHARS = DD_MAXPATH - 1;
static const size_t BLOCK_SIZE = 131072;

typedef struct TreeReader {
    int fd;
    int eof;
    char *buf;      /* BLOCK_SIZE bytes, a NUL after the last byte, 64 to spare */
    size_t pos;     /* next unread byte */
    size_t end;     /* bytes held */
    size_t nextCR;  /* index of the first '\r' at or after pos, end when none */
    size_t nextNUL; /* the same for NUL bytes */
    char line[DD_MAXPATH];
} TreeReader;

/* Everything one search of one tree file needs per line. */
typedef struct SearchState {
    const char *treefile;
    int icase, relative, perfectOn;
    int literalName; /* the name patterns hold no wildcard or escape */
    int pathImplied; /* and the path pattern holds only "*", the fragment and "*" */
    char *perfectPat, *wildPat, *pathPat;
    unsigned char fold[256];
    /* The start of the wild name pattern up to its first '*', '[' or '\\': each name
     * that matches has litLen characters or more, folded equal to lit where litAny is 0 (a
     * '?' sets litAny). */
    unsigned char lit[DD_MAXPATH];
    unsigned char litAny[DD_MAXPATH];
    size_t litLen;
    size_t anchor; /* offset of the second character the candidate search tests, or 0 */
    size_t prefixLen;
    nameset *perfect, *wild, *bans, *filters;
    char full[DD_MAXPATH];
} SearchState;

static int readerOpen(TreeReader *r, const char *name);
static void readerClose(TreeReader *r);
static void readerFill(TreeReader *r);
static void readerFindSpecial(TreeReader *r, int fresh);
static char *readerNext(TreeReader *r, size_t *len);
static char *readerSlowLine(TreeReader *r, size_t *len);
static int asciiLower(int c);
static void buildFold(unsigned char *fold, int icase);
static char *buildPatterns(const char *fragment, char **perfectPat, char **wildPat, int *perfectOn,
                           int wildonly);
static void offerPath(const char *path, nameset *list, nameset *bans, nameset *filters);
static const char *fullPath(char *buffer, const char *prefix, size_t prefixLen, const char *line,
                            size_t len, int relative);
static void searchLine(SearchState *st, char *line, size_t len);
static inline uint64_t byteMask(const char *p, unsigned char c, unsigned char orBits);
static int highestBit(uint64_t x);
static void searchBuffer(TreeReader *r, SearchState *st);
static size_t plainRegionEnd(TreeReader *r);
static void searchCandidate(TreeReader *r, SearchState *st, size_t start, size_t at, size_t e);
static void searchCandidates(TreeReader *r, SearchState *st);

/* ---- line reader ---- */

static int readerOpen(TreeReader *r, const char *name) {
    /* A FIFO, a device or a directory is refused and reported like a file that cannot be
     * read: reading one could hang or never end. */
    r->fd = zub_open_read(name, 0);
    if (r->fd < 0) return -1;
    r->eof = 0;
    /* 64 bytes to spare: the line scanner reads whole 64-byte chunks past the end. */
    r->buf = textNewSize(BLOCK_SIZE + 64 + 1);
    memset(r->buf + BLOCK_SIZE, 0, 64 + 1);
    r->pos = r->end = 0;
    r->nextCR = r->nextNUL = 0;
    return 0;
}

static void readerClose(TreeReader *r) {
    close(r->fd);
    free(r->buf);
    r->buf = NULL;
}

/* Keeps the unread bytes, moved to the front, and reads more after them. A read error
 * counts as the end of the file, as it does for a buffered stream. */
static void readerFill(TreeReader *r) {
    size_t keep = r->end - r->pos;
    if (keep > 0 && r->pos > 0) memmove(r->buf, r->buf + r->pos, keep);
    r->pos = 0;
    r->end = keep;
    while (!r->eof && r->end < BLOCK_SIZE) {
        ssize_t n = read(r->fd, r->buf + r->end, BLOCK_SIZE - r->end);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            r->eof = 1;
            break;
        }
        r->end += (size_t)n;
        break;
    }
    readerFindSpecial(r, 1);
}

/* Moves nextCR and nextNUL up to the first such byte at or after pos; fresh after the
 * buffer was refilled, otherwise only when pos went past them. */
static void readerFindSpecial(TreeReader *r, int fresh) {
    if (fresh || r->nextCR < r->pos) {
        const char *p = (const char *)memchr(r->buf + r->pos, '\r', r->end - r->pos);
        r->nextCR = p ? (size_t)(p - r->buf) : r->end;
    }
    if (fresh || r->nextNUL < r->pos) {
        const char *p = (const char *)memchr(r->buf + r->pos, '\0', r->end - r->pos);
        r->nextNUL = p ? (size_t)(p - r->buf) : r->end;
    }
}

/* The next line, NUL-terminated, in a buffer the caller may modify up to len; NULL at the
 * end of the file. Empty lines are returned too. */
static char *readerNext(TreeReader *r, size_t *len) {
    for (;;) {
        size_t avail = r->end - r->pos;
        if (avail == 0) {
            if (r->eof) return NULL;
            readerFill(r);
            continue;
        }
        char *p = r->buf + r->pos;
        size_t look = avail < LINE_MAX_CHARS ? avail : LINE_MAX_CHARS;
        char *nl = (char *)memchr(p, '\n', look);
        if (nl) {
            size_t d = (size_t)(nl - p);
            size_t at = r->pos + d;
            if (r->nextNUL > at) {
                if (r->nextCR > at) {
                    *nl = '\0';
                    r->pos = at + 1;
                    *len = d;
                    return p;
                }
                if (r->nextCR == at - 1 && d > 0) { /* CR LF ending, no other CR */
                    p[d - 1] = '\0';
                    r->pos = at + 1;
                    readerFindSpecial(r, 0);
                    *len = d - 1;
                    return p;
                }
            }
        } else if (avail < LINE_MAX_CHARS) {
            if (!r->eof) {
                readerFill(r);
                continue;
            }
            if (r->nextNUL >= r->end && r->nextCR >= r->end) { /* last line, no '\n' */
                p[avail] = '\0';
                r->pos = r->end;
                *len = avail;
                return p;
            }
        }
        return readerSlowLine(r, len);
    }
}

/* The exact rules, one byte at a time: '\r' dropped, the line ends at '\n', at the end
 * of the file, or after 1023 characters (reported; the rest becomes the next line). */
static char *readerSlowLine(TreeReader *r, size_t *len) {
    size_t n = 0;
    for (;;) {
        if (r->pos == r->end) {
            if (r->eof) break;
            readerFill(r);
            continue;
        }
        char c = r->buf[r->pos++];
        if (c == '\n') break;
        if (c == '\r') continue;
        r->line[n++] = c;
        if (n == LINE_MAX_CHARS) {
            report_long_line((int)LINE_MAX_CHARS);
            break;
        }
    }
    r->line[n] = '\0';
    if (r->pos < r->end) readerFindSpecial(r, 0);
    *len = strlen(r->line); /* a NUL byte ends the line's text */
    return r->line;
}

/* ---- reading a whole tree file ---- */

/* Appends the lines of a tree file; relative ones prefixed with the file's directory. */
static void readLines(const char *filename, nameset *set, int quiet, int relative) {
    TreeReader r;
    if (filename == NULL || readerOpen(&r, filename) != 0) {
        if (!quiet)
            fprintf(stderr, _("Zub: error: Permission denied to open file %s\n"),
                    filename ? filename : "");
        return;
    }
    const char *slash = relative ? strrchr(filename, '/') : NULL;
    size_t prefixLen = slash ? (size_t)(slash - filename) + 1 : 0;
    char full[DD_MAXPATH];
    char buffer[DD_MAXPATH];
    char *line;
    size_t len;
    while ((line = readerNext(&r, &len)) != NULL) {
        if (len == 0) continue;
        const char *path = fullPath(full, filename, prefixLen, line, len, relative);
        if (path == NULL) continue;
        textCopy(buffer, path, sizeof buffer);
        zub_fixpath(buffer, DD_MAXPATH);
        if (set != NULL) addToNamesetArray(textNew(buffer), set);
    }
    readerClose(&r);
}

void read_treefile(const char *filename, nameset *set, int quiet) {
    readLines(filename, set, quiet, 0);
}

void read_relative_treefile(const char *filename, nameset *set, int quiet) {
    readLines(filename, set, quiet, 1);
}

void report_long_line(int limit) {
    fprintf(stderr,
            _("Zub: error: line too long in zub_getline() ( > %d). Fix: increase DD_MAXPATH.\n"),
            limit);
}

/* ---- the search ---- */

static int asciiLower(int c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

/* The quick tests see only the fixed prefix of the name pattern, where the matcher folds
 * nothing but ASCII letters. */
static void buildFold(unsigned char *fold, int icase) {
    for (int c = 0; c < 256; c++) fold[c] = (unsigned char)(icase ? asciiLower(c) : c);
}

/* Returns the path pattern; sets the name patterns. All three are owned by the caller. */
static char *buildPatterns(const char *fragment, char **perfectPat, char **wildPat, int *perfectOn,
                           int wildonly) {
    size_t flen = strlen(fragment);
    const char *slash = strrchr(fragment, '/');
    const char *last = slash ? slash + 1 : fragment;
    size_t lastLen = strlen(last);

    char *path = textNewSize((int)flen + 3);
    if (flen > 1 && dd_match(fragment, "[a-z]:*", 1)) {
        path[0] = fragment[0];
        path[1] = ':';
        path[2] = '*';
        strcpy(path + 3, flen > 3 ? fragment + 3 : "");
    } else {
        path[0] = '*';
        strcpy(path + 1, fragment);
    }
    *perfectPat = textNew(last);
    if (dd_iswild(last)) {
        *perfectOn = 0;
        *wildPat = textNew(last);
    } else {
        *perfectOn = !wildonly;
        *wildPat = textNewSize((int)lastLen + 2);
        memcpy(*wildPat, last, lastLen);
        strcpy(*wildPat + lastLen, "*");
        strcat(path, "*");
    }
    return path;
}

/* The path itself, or the relative prefix and the line in buffer; NULL when that would
 * not fit in a path buffer. */
static const char *fullPath(char *buffer, const char *prefix, size_t prefixLen, const char *line,
                            size_t len, int relative) {
    if (!relative) return line;
    if (prefixLen + len > LINE_MAX_CHARS) {
        fprintf(stderr, _("Zub: error: path too long (> %d), skipped: %.*s%s\n"),
                (int)LINE_MAX_CHARS, (int)prefixLen, prefix, line);
        return NULL;
    }
    memcpy(buffer, prefix, prefixLen);
    memcpy(buffer + prefixLen, line, len + 1);
    return buffer;
}

static void offerPath(const char *path, nameset *list, nameset *bans, nameset *filters) {
    if (pathInNameset(path, bans) != -1) return;
    if (check_double_match(path, list)) return;
    if (check_filter(path, filters)) return;
    addToNamesetArray(textNew(path), list);
}

/* One line as read (modifiable, NUL-terminated): the exact tests. */
static void searchLine(SearchState *st, char *line, size_t len) {
    if (len > 1 && line[len - 1] == '/' && line[len - 2] != ':') line[--len] = '\0';
    if (len == 0) return;
    const char *cut = (const char *)memrchr(line, '/', len);
    const char *name = cut ? cut + 1 : line;
    size_t nameLen = len - (size_t)(name - line);

    if (nameLen < st->litLen) return;
    for (size_t i = 0; i < st->litLen; i++)
        if (!st->litAny[i] && st->fold[(unsigned char)name[i]] != st->lit[i]) return;

    /* With a literal name the prefix test above decides the name patterns; with a
     * fragment without '/', the path pattern too (the name holds the fragment). */
    int icase = st->icase;
    int inPath = -1;
    if (st->perfectOn &&
        (st->literalName ? nameLen == st->litLen : dd_match(name, st->perfectPat, icase)) &&
        (inPath = st->pathImplied || dd_match(line, st->pathPat, icase))) {
        const char *path = fullPath(st->full, st->treefile, st->prefixLen, line, len, st->relative);
        if (path) offerPath(path, st->perfect, st->bans, st->filters);
        return; /* a perfect candidate is never tested as wild */
    }
    if ((st->literalName || dd_match(name, st->wildPat, icase)) &&
        (inPath >= 0 ? inPath : st->pathImplied || dd_match(line, st->pathPat, icase))) {
        if (!isEmptyNamesetArray(st->perfect)) return;
        const char *path = fullPath(st->full, st->treefile, st->prefixLen, line, len, st->relative);
        if (path) offerPath(path, st->wild, st->bans, st->filters);
    }
}

/* Bit i is set when (p[i] | orBits) == c, for the 64 bytes at p. With orBits 0x20 and a
 * lower-case letter c, that is the letter in either case, as the matcher folds. */
/* Inlined: it is the inner loop of the search. */
__attribute__((always_inline)) static inline uint64_t byteMask(const char *p, unsigned char c,
                                                               unsigned char orBits) {
#if defined(__SSE2__)
    const __m128i want = _mm_set1_epi8((char)c), bits = _mm_set1_epi8((char)orBits);
    const __m128i *q = (const __m128i *)(const void *)p;
#define ZUB_MASK16(i)                                                        \
    ((uint64_t)(uint32_t)_mm_movemask_epi8(                                  \
         _mm_cmpeq_epi8(_mm_or_si128(_mm_loadu_si128(q + (i)), bits), want)) \
     << (16 * (i)))
    return ZUB_MASK16(0) | ZUB_MASK16(1) | ZUB_MASK16(2) | ZUB_MASK16(3);
#undef ZUB_MASK16
#else
    uint64_t m = 0;
    for (int i = 0; i < 64; i++) m |= (uint64_t)(((unsigned char)p[i] | orBits) == c) << i;
    return m;
#endif
}

static int highestBit(uint64_t x) { return 63 - __builtin_clzll(x); }

/* Walks the complete lines of the buffer from pos, 64 bytes at a time, and hands to
 * searchLine only the lines whose last component starts with the first literal character
 * (and every line ending in '/', whose last component is found after the slash goes).
 * Stops before a line that needs the byte-at-a-time rules: 1023 characters or more, or
 * holding '\r' or NUL; and at the unfinished line at the end of the buffer. */
static void searchBuffer(TreeReader *r, SearchState *st) {
    readerFindSpecial(r, 0);
    const size_t none = (size_t)-1;
    size_t special = r->nextCR < r->nextNUL ? r->nextCR : r->nextNUL;
    size_t lineStart = r->pos, lastSlash = none;
    char *buf = r->buf;
    int first = st->litLen > 0 && !st->litAny[0] ? st->lit[0] : -1;
    for (size_t base = r->pos; base < r->end; base += 64) {
        uint64_t nl = byteMask(buf + base, '\n', 0), sl = byteMask(buf + base, '/', 0);
        if (r->end - base < 64) {
            uint64_t valid = ((uint64_t)1 << (r->end - base)) - 1;
            nl &= valid;
            sl &= valid;
        }
        for (; nl; nl &= nl - 1) {
            int bit = __builtin_ctzll(nl);
            size_t e = base + (size_t)bit;
            if (e - lineStart >= LINE_MAX_CHARS || special < e) {
                r->pos = lineStart;
                return;
            }
            uint64_t below = sl & (((uint64_t)1 << bit) - 1);
            size_t slash = below ? base + (size_t)highestBit(below) : lastSlash;
            size_t nameStart = slash != none && slash >= lineStart ? slash + 1 : lineStart;
            if (e > lineStart && (first < 0 || buf[e - 1] == '/' ||
                                  (e - nameStart >= st->litLen &&
                                   st->fold[(unsigned char)buf[nameStart]] == first))) {
                buf[e] = '\0';
                searchLine(st, buf + lineStart, e - lineStart);
            }
            lineStart = e + 1;
        }
        if (sl) lastSlash = base + (size_t)highestBit(sl);
    }
    r->pos = lineStart;
}

/* The end of the complete lines from pos that follow the plain rules: no '\r' or NUL, and
 * each shorter than 1023 characters. pos itself when the first line does not. */
static size_t plainRegionEnd(TreeReader *r) {
    readerFindSpecial(r, 0);
    size_t limit = r->nextCR < r->nextNUL ? r->nextCR : r->nextNUL;
    if (limit > r->end) limit = r->end;
    const char *lastNL = (const char *)memrchr(r->buf + r->pos, '\n', limit - r->pos);
    if (lastNL == NULL) return r->pos;
    size_t regionEnd = (size_t)(lastNL - r->buf) + 1;
    /* Hop from line start to line start: the last '\n' among the next 1023 bytes. */
    for (size_t q = r->pos; q < regionEnd;) {
        size_t span = regionEnd - q < LINE_MAX_CHARS ? regionEnd - q : LINE_MAX_CHARS;
        const char *nl = (const char *)memrchr(r->buf + q, '\n', span);
        if (nl == NULL) return q;
        q = (size_t)(nl - r->buf) + 1;
    }
    return regionEnd;
}

/* The line holding the last component that starts at at and ends at e. */
static void searchCandidate(TreeReader *r, SearchState *st, size_t start, size_t at, size_t e) {
    size_t from = at - start > LINE_MAX_CHARS ? at - LINE_MAX_CHARS : start;
    const char *nl = (const char *)memrchr(r->buf + from, '\n', at - from);
    size_t lineStart = nl ? (size_t)(nl - r->buf) + 1 : start;
    /* A copy, so that the buffer keeps its '\n's for the search back from later ones. */
    memcpy(r->line, r->buf + lineStart, e - lineStart);
    r->line[e - lineStart] = '\0';
    searchLine(st, r->line, e - lineStart);
}

/* For a name pattern with a literal start: only a line whose last component begins with
 * it can match, so the buffer is searched 64 bytes at a time for components beginning
 * with its first two characters, and only their lines are tested. Lines that need the
 * byte-at-a-time rules are left to the reader. */
static void searchCandidates(TreeReader *r, SearchState *st) {
    size_t start = r->pos, regionEnd = plainRegionEnd(r);
    if (regionEnd == start) return;
    char *buf = r->buf;
    unsigned char c0 = st->lit[0], c1 = st->anchor ? st->lit[st->anchor] : 0;
    unsigned char or0 = st->icase && c0 >= 'a' && c0 <= 'z' ? 0x20 : 0;
    unsigned char or1 = st->icase && c1 >= 'a' && c1 <= 'z' ? 0x20 : 0;
    /* Bits whose second character lies in the next chunk stay candidates. */
    const uint64_t top = st->anchor ? ~(uint64_t)0 << (64 - st->anchor) : 0;
    uint64_t carry = 1; /* the region begins with a line */
    for (size_t base = start; base < regionEnd; base += 64) {
        /* The two characters first: in most chunks they do not occur together. */
        uint64_t cand = byteMask(buf + base, c0, or0);
        if (st->anchor && cand) cand &= (byteMask(buf + base, c1, or1) >> st->anchor) | top;
        if (regionEnd - base < 64) cand &= ((uint64_t)1 << (regionEnd - base)) - 1;
        if (cand == 0) {
            carry = buf[base + 63] == '/' || buf[base + 63] == '\n';
            continue;
        }
        uint64_t nl = byteMask(buf + base, '\n', 0), sl = byteMask(buf + base, '/', 0);
        uint64_t bounds = nl | sl;
        cand &= (bounds << 1) | carry;
        carry = bounds >> 63;
        for (; cand; cand &= cand - 1) {
            int bit = __builtin_ctzll(cand);
            size_t at = base + (size_t)bit;
            uint64_t nlAfter = nl & (~(uint64_t)0 << bit);
            if (nlAfter) {
                /* A '/' before the line's end, other than a trailing one: not the last
                 * component. */
                int end = __builtin_ctzll(nlAfter);
                uint64_t slashes = sl & (~(uint64_t)0 << bit) & ((nlAfter & -nlAfter) - 1);
                if (slashes & ~((uint64_t)1 << (end - 1))) continue;
                searchCandidate(r, st, start, at, base + (size_t)end);
            } else {
                size_t e = (size_t)((const char *)memchr(buf + at, '\n', regionEnd - at) - buf);
                const char *slash = (const char *)memchr(buf + at, '/', e - at);
                if (slash && slash != buf + e - 1) continue;
                searchCandidate(r, st, start, at, e);
            }
        }
    }
    r->pos = regionEnd;
}

void scanfile(const char *fragment, const char *treefile, int icase, nameset *perfect,
              nameset *wild, nameset *bans, nameset *filters, int relative, int wildonly) {
    TreeReader r;
    if (treefile == NULL || readerOpen(&r, treefile) != 0) {
        fprintf(stderr, _("Zub: error: Permission denied to open file %s\n"),
                treefile ? treefile : "");
        return;
    }
    if (fragment == NULL) fragment = "";

    SearchState *st = (SearchState *)textNewSize((int)sizeof(SearchState));
    st->treefile = treefile;
    st->icase = icase;
    st->relative = relative;
    st->perfect = perfect;
    st->wild = wild;
    st->bans = bans;
    st->filters = filters;
    st->perfectOn = 0;
    st->pathPat = buildPatterns(fragment, &st->perfectPat, &st->wildPat, &st->perfectOn, wildonly);
    buildFold(st->fold, icase);
    st->litLen = dd_fixed_prefix(st->wildPat, icase);
    if (st->litLen > LINE_MAX_CHARS) st->litLen = LINE_MAX_CHARS + 1; /* no name is that long */
    st->anchor = 0;
    for (size_t i = 0; i < st->litLen && i < LINE_MAX_CHARS; i++) {
        st->litAny[i] = st->wildPat[i] == '?';
        st->lit[i] = st->fold[(unsigned char)st->wildPat[i]];
        if (i > 0 && i < 32 && !st->litAny[i] && st->anchor == 0) st->anchor = i;
    }
    const char *slash = strrchr(fragment, '/');
    st->literalName = strpbrk(slash ? slash + 1 : fragment, "*?[\\") == NULL &&
                      st->litLen + 1 == strlen(st->wildPat); /* the prefix is all of it */
    st->pathImplied = st->literalName && slash == NULL && st->pathPat[0] == '*';
    st->prefixLen = 0;
    if (relative) {
        const char *slash = strrchr(treefile, '/');
        st->prefixLen = slash ? (size_t)(slash - treefile) + 1 : 0;
    }

    /* The first two literal characters locate candidates; they must not be line or
     * component ends themselves. */
    int byCandidates = st->litLen > 0 && !st->litAny[0] && st->lit[0] != '\n' &&
                       (st->anchor == 0 || st->lit[st->anchor] != '\n');
    for (;;) {
        if (byCandidates)
            searchCandidates(&r, st);
        else
            searchBuffer(&r, st);
        size_t len;
        char *line = readerNext(&r, &len);
        if (line == NULL) break;
        searchLine(st, line, len);
    }
    readerClose(&r);
    free(st->pathPat);
    free(st->perfectPat);
    free(st->wildPat);
    free(st);
}

/* ---- ban, filter and duplicate tests ---- */

int pathInNameset(const char *path, nameset *set) {
    if (path == NULL || isEmptyNamesetArray(set)) return -1;
    char below[DD_MAXPATH + 2];
    int n = getSizeOfNamesetArray(set);
    for (int i = 0; i < n; i++) {
        const char *pattern = elementAtNamesetArray(i, set);
        if (pattern == NULL) continue;
        if (dd_match(path, pattern, 1)) return i;
        size_t plen = strlen(pattern);
        char *buffer = below;
        if (plen + 3 > sizeof below) buffer = textNewSize((int)plen + 3);
        memcpy(buffer, pattern, plen);
        strcpy(buffer + plen, "/*");
        int hit = dd_match(path, buffer, 1);
        if (buffer != below) free(buffer);
        if (hit) return i;
    }
    return -1;
}

int check_filter(const char *path, nameset *filters) {
    if (isEmptyNamesetArray(filters)) return 0;
    int n = getSizeOfNamesetArray(filters);
    for (int i = 0; i < n; i++) {
        const char *filter = elementAtNamesetArray(i, filters);
        if (filter != NULL && path != NULL && dd_match(path, filter, 1)) return 0;
    }
    return 1;
}

/* The duplicate test runs for every candidate of a search, so a linear scan would make a
 * search quadratic in its number of matches. Each recently tested list keeps a hash index
 * of its entries, folded to lower case. The lists it serves only grow between calls: the
 * index is extended with the entries appended since the last call, and rebuilt when the
 * list shrank, is another list, or its first or last indexed entry changed (pointer or
 * text). A hit is always confirmed against the list itself. */
typedef struct DupSlot {
    uint32_t entry; /* entry index + 1, 0 when free */
    uint32_t hash;
} DupSlot;

typedef struct DupIndex {
    nameset *list;
    int count;         /* entries 0 .. count-1 are indexed */
    const char *first; /* the entries at 0 and count-1 when they were indexed */
    const char *last;
    char *firstText; /* and copies of their text, in case the memory was reused */
    char *lastText;
    size_t firstRoom, lastRoom;
    DupSlot *slots;
    size_t capacity;    /* a power of two, or 0 */
    unsigned long used; /* round-robin age for replacement */
} DupIndex;

enum { DUP_INDEXES = 4, DUP_LINEAR_LIMIT = 16 };

static DupIndex dupIndexes[DUP_INDEXES];
static unsigned long dupClock;

static uint64_t foldWord(uint64_t w);
static uint32_t foldHash(const char *text);
static uint32_t foldWordsHash(const char *text);
static int foldEqual(const char *a, const char *b);
static DupIndex *dupIndexFor(nameset *list);
static int dupEntrySame(nameset *list, int at, const char *entry, const char *text);
static void dupKeepText(char **copy, size_t *room, const char *text);
static void dupIndexInsert(DupIndex *index, uint32_t hash, int entry);
static void dupIndexGrow(DupIndex *index, size_t capacity);

/* Eight bytes at a time, ASCII capitals folded in the word, as the matcher folds them.
 * Beyond ASCII it folds whole characters: the folded text is hashed. */
static uint32_t foldHash(const char *text) {
    if (dd_fold_beyond_ascii(text)) {
        char folded[3 * DD_MAXPATH];
        size_t need = dd_fold_text(folded, sizeof folded, text);
        if (need < sizeof folded) return foldWordsHash(folded);
        char *big = textNewSize((int)need + 1);
        dd_fold_text(big, need + 1, text);
        uint32_t h = foldWordsHash(big);
        free(big);
        return h;
    }
    return foldWordsHash(text);
}

static uint32_t foldWordsHash(const char *text) {
    size_t n = strlen(text), i = 0;
    uint64_t h = 0x9e3779b97f4a7c15ull ^ n, w;
    for (; i + 8 <= n; i += 8) {
        memcpy(&w, text + i, 8);
        h = (h ^ foldWord(w)) * 0xff51afd7ed558ccdull;
        h ^= h >> 32;
    }
    if (i < n) {
        w = 0;
        memcpy(&w, text + i, n - i);
        h = (h ^ foldWord(w)) * 0xff51afd7ed558ccdull;
        h ^= h >> 32;
    }
    return (uint32_t)h;
}

static uint64_t foldWord(uint64_t w) {
    const uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    uint64_t low7 = w & ~highs;
    uint64_t atLeastA = low7 + (0x80 - 'A') * ones, aboveZ = low7 + (0x7f - 'Z') * ones;
    uint64_t upper = (atLeastA ^ aboveZ) & ~w & highs;
    return w | upper >> 2;
}

/* Letter case ignored as the matcher ignores it. */
static int foldEqual(const char *a, const char *b) { return dd_fold_equal(a, b); }

static void dupIndexGrow(DupIndex *index, size_t capacity) {
    DupSlot *old = index->slots;
    size_t oldCapacity = index->capacity;
    index->slots = (DupSlot *)calloc(capacity, sizeof(DupSlot));
    if (index->slots == NULL) malloc_error("check_double_match()");
    index->capacity = capacity;
    for (size_t i = 0; i < oldCapacity; i++)
        if (old[i].entry) dupIndexInsert(index, old[i].hash, (int)old[i].entry - 1);
    free(old);
}

static void dupIndexInsert(DupIndex *index, uint32_t hash, int entry) {
    size_t mask = index->capacity - 1;
    size_t at = hash & mask;
    while (index->slots[at].entry) at = (at + 1) & mask;
    index->slots[at].entry = (uint32_t)entry + 1;
    index->slots[at].hash = hash;
}

static int dupEntrySame(nameset *list, int at, const char *entry, const char *text) {
    const char *now = elementAtNamesetArray(at, list);
    if (now != entry) return 0;
    return now == NULL || (text != NULL && strcmp(now, text) == 0);
}

static DupIndex *dupIndexFor(nameset *list) {
    DupIndex *index = NULL;
    for (int i = 0; i < DUP_INDEXES; i++)
        if (dupIndexes[i].list == list) index = &dupIndexes[i];
    if (index == NULL) {
        index = &dupIndexes[0];
        for (int i = 1; i < DUP_INDEXES; i++)
            if (dupIndexes[i].used < index->used) index = &dupIndexes[i];
        index->list = list;
        index->count = 0;
    }
    index->used = ++dupClock;
    int size = getSizeOfNamesetArray(list);
    if (index->count > size ||
        (index->count > 0 && !dupEntrySame(list, 0, index->first, index->firstText)) ||
        (index->count > 0 && !dupEntrySame(list, index->count - 1, index->last, index->lastText)))
        index->count = 0;
    if (index->count == 0 && index->capacity > 0)
        memset(index->slots, 0, index->capacity * sizeof(DupSlot));
    for (int i = index->count; i < size; i++) {
        const char *entry = elementAtNamesetArray(i, list);
        if (entry == NULL) continue;
        if ((size_t)(i + 1) * 2 > index->capacity)
            dupIndexGrow(index, index->capacity ? index->capacity * 2 : 64);
        dupIndexInsert(index, foldHash(entry), i);
    }
    index->count = size;
    index->first = elementAtNamesetArray(0, list);
    index->last = elementAtNamesetArray(size - 1, list);
    dupKeepText(&index->firstText, &index->firstRoom, index->first);
    dupKeepText(&index->lastText, &index->lastRoom, index->last);
    return index;
}

static void dupKeepText(char **copy, size_t *room, const char *text) {
    size_t n = text ? strlen(text) + 1 : 0;
    if (n == 0) {
        free(*copy);
        *copy = NULL;
        *room = 0;
        return;
    }
    if (n > *room) {
        free(*copy);
        *copy = textNewSize((int)n);
        *room = n;
    }
    memcpy(*copy, text, n);
}

int check_double_match(const char *path, nameset *list) {
    if (path == NULL || isEmptyNamesetArray(list)) return 0;
    int size = getSizeOfNamesetArray(list);
    if (size <= DUP_LINEAR_LIMIT) {
        for (int i = 0; i < size; i++) {
            const char *entry = elementAtNamesetArray(i, list);
            if (entry != NULL && foldEqual(entry, path)) return 1;
        }
        return 0;
    }
    DupIndex *index = dupIndexFor(list);
    uint32_t hash = foldHash(path);
    size_t mask = index->capacity - 1;
    for (size_t at = hash & mask; index->slots[at].entry; at = (at + 1) & mask) {
        if (index->slots[at].hash != hash) continue;
        const char *entry = elementAtNamesetArray((int)index->slots[at].entry - 1, list);
        if (entry != NULL && foldEqual(entry, path)) return 1;
    }
    return 0;
}
