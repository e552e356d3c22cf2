/* Tree data files: the line reader, reading a tree file into a list, and the search of one
 * tree file for a directory fragment with its ban, filter and duplicate tests.
 *
 * The search reads the whole tree file on every call, so the reader works on large blocks
 * and hands out lines in place; lines holding '\r' or NUL, or near 1023 characters, take a
 * byte-at-a-time road that applies the line rules exactly. Before the pattern tests, a line
 * is skipped at once when its last component cannot begin with the literal start of the
 * name pattern (every match of that pattern begins with it), so results are the same as
 * when every line is matched in full.
 *
 * Limits: the patterns are allocated to the fragment's length, so a very long fragment is
 * matched as typed and simply finds nothing longer than a line. A relative prefix plus a
 * line over 1023 characters cannot form a path: that candidate is reported and skipped. A
 * ban entry too long to take its "/" and "*" suffix in a path buffer gets a buffer of its
 * own, so long entries still ban. */
#include "treesearch.h"

#include <ctype.h>
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <unistd.h>

#include "Error.h"
#include "Text.h"
#include "common.h"
#include "match.h"
#include "wfixpath.h"

static const size_t LINE_MAX_CHARS = DD_MAXPATH - 1;
static const size_t BLOCK_SIZE = 256 * 1024;

typedef struct TreeReader {
    int fd;
    int eof;
    char *buf;          /* BLOCK_SIZE + 1 bytes: room for a NUL after the last byte */
    size_t pos;         /* next unread byte */
    size_t end;         /* bytes held */
    size_t nextCR;      /* index of the first '\r' at or after pos, end when none */
    size_t nextNUL;     /* the same for NUL bytes */
    char line[DD_MAXPATH];
} TreeReader;

static int readerOpen(TreeReader *r, const char *name);
static void readerClose(TreeReader *r);
static void readerFill(TreeReader *r);
static void readerFindSpecial(TreeReader *r);
static char *readerNext(TreeReader *r, size_t *len);
static char *readerSlowLine(TreeReader *r, size_t *len);
static void buildFold(unsigned char *fold, int icase);
static char *buildPatterns(const char *fragment, char **perfectPat, char **wildPat,
                           int *perfectOn, int wildonly);
static size_t literalPrefixLength(const char *pattern);
static void offerPath(const char *path, nameset *list, nameset *bans, nameset *filters);
static const char *fullPath(char *buffer, const char *prefix, size_t prefixLen,
                            const char *line, size_t len, int relative);

/* ---- line reader ---- */

static int readerOpen(TreeReader *r, const char *name) {
    r->fd = open(name, O_RDONLY | O_CLOEXEC);
    if (r->fd < 0) return -1;
    r->eof = 0;
    r->buf = textNewSize(BLOCK_SIZE + 1);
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
    r->nextCR = r->nextNUL = 0;
    readerFindSpecial(r);
}

/* Moves nextCR and nextNUL up to the first such byte at or after pos. */
static void readerFindSpecial(TreeReader *r) {
    if (r->nextCR < r->pos) {
        const char *p = (const char *)memchr(r->buf + r->pos, '\r', r->end - r->pos);
        r->nextCR = p ? (size_t)(p - r->buf) : r->end;
    }
    if (r->nextNUL < r->pos) {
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
                    readerFindSpecial(r);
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
            fprintf(stderr,
                    _("Zub: error: line too long in zub_getline() ( > %d). Fix: increase "
                      "DD_MAXPATH.\n"),
                    (int)LINE_MAX_CHARS);
            break;
        }
    }
    r->line[n] = '\0';
    if (r->pos < r->end) readerFindSpecial(r);
    *len = strlen(r->line); /* a NUL byte ends the line's text */
    return r->line;
}

/* ---- reading a whole tree file ---- */

void read_treefile(const char *filename, nameset *set, int quiet) {
    TreeReader r;
    if (filename == NULL || readerOpen(&r, filename) != 0) {
        if (!quiet)
            fprintf(stderr, _("Zub: error: Permission denied to open file %s\n"),
                    filename ? filename : "");
        return;
    }
    /* Gathered first and stored with one resize: growing the set line by line would
     * reallocate its slot array once per line. */
    char **lines = NULL;
    size_t count = 0, capacity = 0;
    char buffer[DD_MAXPATH];
    char *line;
    size_t len;
    while ((line = readerNext(&r, &len)) != NULL) {
        if (len == 0) continue;
        memcpy(buffer, line, len + 1);
        zub_fixpath(buffer, DD_MAXPATH);
        if (count == capacity) {
            capacity = capacity ? capacity * 2 : 256;
            char **grown = (char **)realloc(lines, capacity * sizeof *lines);
            if (grown == NULL) malloc_error("read_treefile()");
            lines = grown;
        }
        lines[count++] = textNew(buffer);
    }
    readerClose(&r);
    if (set != NULL && count > 0) {
        int base = getSizeOfNamesetArray(set);
        setSizeOfNamesetArray(set, base + (int)count);
        for (size_t i = 0; i < count; i++) putElementAtNamesetArray(lines[i], base + (int)i, set);
    } else {
        for (size_t i = 0; i < count; i++) free(lines[i]);
    }
    free(lines);
}

/* ---- the search ---- */

static void buildFold(unsigned char *fold, int icase) {
    for (int c = 0; c < 256; c++) fold[c] = (unsigned char)(icase ? tolower(c) : c);
}

/* Returns the path pattern; sets the name patterns. All three are owned by the caller. */
static char *buildPatterns(const char *fragment, char **perfectPat, char **wildPat,
                           int *perfectOn, int wildonly) {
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

/* Characters before the first one that is not taken literally by the matcher. */
static size_t literalPrefixLength(const char *pattern) {
    size_t n = 0;
    while (pattern[n] && !strchr("*?[\\", pattern[n])) n++;
    return n;
}

/* The path itself, or the relative prefix and the line in buffer; NULL when that would
 * not fit in a path buffer. */
static const char *fullPath(char *buffer, const char *prefix, size_t prefixLen,
                            const char *line, size_t len, int relative) {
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

void scanfile(const char *fragment, const char *treefile, int icase, nameset *perfect,
              nameset *wild, nameset *bans, nameset *filters, int relative, int wildonly) {
    TreeReader r;
    if (treefile == NULL || readerOpen(&r, treefile) != 0) {
        fprintf(stderr, _("Zub: error: Permission denied to open file %s\n"),
                treefile ? treefile : "");
        return;
    }
    if (fragment == NULL) fragment = "";

    int perfectOn = 0;
    char *perfectPat, *wildPat;
    char *pathPat = buildPatterns(fragment, &perfectPat, &wildPat, &perfectOn, wildonly);

    unsigned char fold[256];
    buildFold(fold, icase);
    size_t litLen = literalPrefixLength(wildPat);
    unsigned char lit[DD_MAXPATH];
    if (litLen > LINE_MAX_CHARS) litLen = LINE_MAX_CHARS + 1; /* no name is that long */
    for (size_t i = 0; i < litLen && i < LINE_MAX_CHARS; i++)
        lit[i] = fold[(unsigned char)wildPat[i]];

    size_t prefixLen = 0;
    if (relative) {
        const char *slash = strrchr(treefile, '/');
        prefixLen = slash ? (size_t)(slash - treefile) + 1 : 0;
    }
    char full[DD_MAXPATH];

    char *line;
    size_t len;
    while ((line = readerNext(&r, &len)) != NULL) {
        if (len > 1 && line[len - 1] == '/' && line[len - 2] != ':') line[--len] = '\0';
        if (len == 0) continue;
        const char *cut = (const char *)memrchr(line, '/', len);
        const char *name = cut ? cut + 1 : line;
        size_t nameLen = len - (size_t)(name - line);

        if (nameLen < litLen) continue;
        size_t i = 0;
        while (i < litLen && fold[(unsigned char)name[i]] == lit[i]) i++;
        if (i < litLen) continue;

        if (perfectOn && dd_match(name, perfectPat, icase) && dd_match(line, pathPat, icase)) {
            const char *path = fullPath(full, treefile, prefixLen, line, len, relative);
            if (path) offerPath(path, perfect, bans, filters);
            continue;
        }
        if (dd_match(name, wildPat, icase) && dd_match(line, pathPat, icase)) {
            if (!isEmptyNamesetArray(perfect)) continue;
            const char *path = fullPath(full, treefile, prefixLen, line, len, relative);
            if (path) offerPath(path, wild, bans, filters);
        }
    }
    readerClose(&r);
    free(pathPat);
    free(perfectPat);
    free(wildPat);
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
typedef struct DupIndex {
    nameset *list;
    int count;            /* entries 0 .. count-1 are indexed */
    const char *first;    /* the entries at 0 and count-1 when they were indexed */
    const char *last;
    uint32_t firstHash;   /* and their hashes, in case the memory was reused */
    uint32_t lastHash;
    uint32_t *slots;      /* entry index + 1, 0 when free */
    uint32_t *hashes;
    size_t capacity;      /* a power of two, or 0 */
    unsigned long used;   /* round-robin age for replacement */
} DupIndex;

enum { DUP_INDEXES = 4, DUP_LINEAR_LIMIT = 16 };

static DupIndex dupIndexes[DUP_INDEXES];
static unsigned long dupClock;

static uint32_t foldHash(const char *text);
static int foldEqual(const char *a, const char *b);
static DupIndex *dupIndexFor(nameset *list);
static int dupEntrySame(nameset *list, int at, const char *entry, uint32_t hash);
static void dupIndexInsert(DupIndex *index, uint32_t hash, int entry);
static void dupIndexGrow(DupIndex *index, size_t capacity);

static uint32_t foldHash(const char *text) {
    uint32_t h = 2166136261u;
    for (const unsigned char *p = (const unsigned char *)text; *p; p++) {
        h ^= (uint32_t)tolower(*p);
        h *= 16777619u;
    }
    return h;
}

static int foldEqual(const char *a, const char *b) { return strcasecmp(a, b) == 0; }

static void dupIndexGrow(DupIndex *index, size_t capacity) {
    uint32_t *oldSlots = index->slots, *oldHashes = index->hashes;
    size_t oldCapacity = index->capacity;
    index->slots = (uint32_t *)calloc(capacity, sizeof(uint32_t));
    index->hashes = (uint32_t *)calloc(capacity, sizeof(uint32_t));
    if (index->slots == NULL || index->hashes == NULL) malloc_error("check_double_match()");
    index->capacity = capacity;
    for (size_t i = 0; i < oldCapacity; i++)
        if (oldSlots[i]) dupIndexInsert(index, oldHashes[i], (int)oldSlots[i] - 1);
    free(oldSlots);
    free(oldHashes);
}

static void dupIndexInsert(DupIndex *index, uint32_t hash, int entry) {
    size_t mask = index->capacity - 1;
    size_t at = hash & mask;
    while (index->slots[at]) at = (at + 1) & mask;
    index->slots[at] = (uint32_t)entry + 1;
    index->hashes[at] = hash;
}

static int dupEntrySame(nameset *list, int at, const char *entry, uint32_t hash) {
    const char *now = elementAtNamesetArray(at, list);
    if (now != entry) return 0;
    return now == NULL || foldHash(now) == hash;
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
    if (index->count > size || (index->count > 0 && !dupEntrySame(list, 0, index->first,
                                                                  index->firstHash)) ||
        (index->count > 0 &&
         !dupEntrySame(list, index->count - 1, index->last, index->lastHash)))
        index->count = 0;
    if (index->count == 0 && index->capacity > 0)
        memset(index->slots, 0, index->capacity * sizeof(uint32_t));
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
    index->firstHash = index->first ? foldHash(index->first) : 0;
    index->lastHash = index->last ? foldHash(index->last) : 0;
    return index;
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
    for (size_t at = hash & mask; index->slots[at]; at = (at + 1) & mask) {
        if (index->hashes[at] != hash) continue;
        const char *entry = elementAtNamesetArray((int)index->slots[at] - 1, list);
        if (entry != NULL && foldEqual(entry, path)) return 1;
    }
    return 0;
}
