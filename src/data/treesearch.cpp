/* The search of one tree file for a directory fragment, with its ban, duplicate and filter
 * tests on each candidate.
 *
 * The search reads the whole tree file on every call, so the reader works on blocks sized
 * to stay in the cache (treereader) and the search looks at 64 bytes at a time: when the name
 * pattern starts with a literal character, only lines whose last component begins with it (and with
 * the next fixed character) are tested, since every match of the pattern does; otherwise every line
 * is tested, found by its '\n' in the same way. Lines holding '\r' or NUL, or of 1023 characters or
 * more, go through a byte-at-a-time reader that applies the line rules exactly. Results are those
 * of testing every line in full. A big file is cut at line starts into ranges searched by a
 * thread each; the calling thread then takes their matches in file order through the
 * duplicate test, so that the lists and the reports come out as from one pass. A range keeps
 * its matches in blocks that the lists adopt, so that a path is copied once and memory holds
 * one copy of the matches, not two, and the lists free them in one go.
 *
 * Limits: the patterns are allocated to the fragment's length, so a very long fragment is
 * matched as typed and simply finds nothing longer than a line. A relative prefix plus a
 * line over 1023 characters cannot form a path: that candidate is reported and skipped. */
#include "data/treesearch.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h> /* part of every x86-64 target */
#endif

#include "base/cpus.h"
#include "base/match.h"
#include "base/parallel.h"
#include "core/alloc.h"
#include "core/common.h"
#include "data/pathlist.h"
#include "data/textline.h"
#include "data/treereader.h"
#include "records/Text.h"

TreeSearchSizes treeSearchSizes(const TreeSearchSizes *sizes) {
    TreeSearchSizes s = {(size_t)1 << 20, (size_t)256 << 10, (size_t)1 << 16};
    if (sizes && sizes->rangeMin) s.rangeMin = sizes->rangeMin;
    if (sizes && sizes->keepBlock) s.keepBlock = sizes->keepBlock;
    if (sizes && sizes->bulkTake) s.bulkTake = sizes->bulkTake;
    return s;
}

/* What a range searched by a thread of its own found, in file order, for the calling thread
 * to take in after the ranges before it: the duplicate tests and the lists are its alone. */
enum FoundKind {
    FOUND_PERFECT,
    FOUND_WILD,
    FOUND_LONG_LINE,
    FOUND_TOO_LONG_PERFECT,
    FOUND_TOO_LONG_WILD
};
/* The paths that passed the ban and filter tests, each as its duplicate-index hash, its
 * length and its text with a NUL, in blocks that the list adopts when the range is taken
 * in: a path is copied once, the list's entries point into the blocks, and the list frees
 * them in one go. One chain per list, since a list adopts whole blocks. */
static const size_t FIND_HEAD = 6;
typedef struct FindBlock {
    char *data;
    size_t used, size;
} FindBlock;
typedef struct FindChain {
    std::vector<FindBlock> blocks;
} FindChain;
typedef struct RangeFinds {
    std::vector<unsigned char> kinds; /* one per finding, in file order */
    FindChain perfect, wild;
    std::vector<char> tooLong; /* the lines too long with their prefix, NUL after each */
} RangeFinds;

/* Everything one search of one tree file needs per line. */
typedef struct SearchState {
    const char *treefile;
    int icase, relative, perfectOn;
    int threads; /* the most threads the search uses; 0: the processors given */
    TreeSearchSizes sizes;
    int literalName; /* the name patterns hold no wildcard or escape */
    /* The path pattern is "*" and the wild name pattern: a line whose name matches a name
     * pattern matches it too, the star taking the directories. */
    int pathImplied;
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
    DupIndex *perfectIndex, *wildIndex;
    int byCandidates; /* searchCandidates finds the lines to test, else searchBuffer */
    /* A range of its own: what it finds goes to found; wild ones stop once a perfect one
     * was kept, since the lists then hold a perfect match. */
    int deferred, perfectKept;
    RangeFinds *finds;
    char full[DD_MAXPATH];
} SearchState;

static int asciiLower(int c);
static void buildFold(unsigned char *fold, int icase);
static char *buildPatterns(const char *fragment, char **perfectPat, char **wildPat, int *perfectOn,
                           int wildonly);
static int banned(const SearchState *st, const char *path);
static void searchLine(SearchState *st, char *line, size_t len);
static inline uint64_t byteMask(const char *p, unsigned char c, unsigned char orBits);
static int highestBit(uint64_t x);
static void searchBuffer(TreeReader *r, SearchState *st);
static size_t plainRegionEnd(TreeReader *r);
static void searchCandidate(TreeReader *r, SearchState *st, size_t start, size_t at, size_t e);
static void searchCandidates(TreeReader *r, SearchState *st);
static void takeMatch(SearchState *st, int perfect, const char *line, size_t len);
static void searchRange(TreeReader *r, SearchState *st);
static void noteLongLine(void *arg);
static void searchRanges(SearchState *st, int fd, off_t size, size_t count);
static void keepFound(SearchState *st, int kind, const char *text, size_t len);
static void takeFound(SearchState *st, RangeFinds *finds);
static void takeInBulk(SearchState *st, std::vector<RangeFinds> &finds);
static void addInBulk(nameset *list, std::vector<RangeFinds> &finds, int perfect,
                      const std::vector<size_t> &taken, const SearchState *st);
typedef struct ChainReader ChainReader;
static void chainLeave(ChainReader *c);
static const char *chainNext(ChainReader *c, uint32_t *hash);
static void chainRelease(ChainReader *c);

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

/* The ban and filter tests come before the duplicate test: they look at the path alone,
 * so a range's thread can make them. */
static int banned(const SearchState *st, const char *path) {
    return pathlist_left_out(path, st->bans, st->filters);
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

    /* With a literal name the prefix test above decides the name patterns; a name that
     * matches them decides the path pattern too where that is implied. */
    int icase = st->icase;
    int inPath = -1;
    if (st->perfectOn &&
        (st->literalName ? nameLen == st->litLen : dd_match(name, st->perfectPat, icase)) &&
        (inPath = st->pathImplied || dd_match(line, st->pathPat, icase))) {
        takeMatch(st, 1, line, len);
        return; /* a perfect candidate is never tested as wild */
    }
    if ((st->literalName || dd_match(name, st->wildPat, icase)) &&
        (inPath >= 0 ? inPath : st->pathImplied || dd_match(line, st->pathPat, icase)))
        takeMatch(st, 0, line, len);
}

/* A line that matches: offered to its list, or in a range of its own kept for that. */
static void takeMatch(SearchState *st, int perfect, const char *line, size_t len) {
    if (!st->deferred) {
        if (!perfect && !isEmptyNamesetArray(st->perfect)) return;
        const char *path =
            treeFullPath(st->full, st->treefile, st->prefixLen, line, len, st->relative);
        if (path == NULL || banned(st, path)) return;
        if (perfect)
            addCopyUnlessDouble(path, st->perfect, st->perfectIndex);
        else
            addCopyUnlessDouble(path, st->wild, st->wildIndex);
        return;
    }
    if (!perfect && st->perfectKept) return;
    if (st->relative && st->prefixLen + len > TREE_LINE_MAX) {
        /* Reported when it is taken in, as the search in one go reports it. */
        keepFound(st, perfect ? FOUND_TOO_LONG_PERFECT : FOUND_TOO_LONG_WILD, line, len);
        return;
    }
    const char *path = treeFullPath(st->full, st->treefile, st->prefixLen, line, len, st->relative);
    if (banned(st, path)) return;
    keepFound(st, perfect ? FOUND_PERFECT : FOUND_WILD, path,
              st->relative ? st->prefixLen + len : len);
    if (perfect) st->perfectKept = 1;
}

static void keepFound(SearchState *st, int kind, const char *text, size_t len) {
    RangeFinds *finds = st->finds;
    finds->kinds.push_back((unsigned char)kind);
    if (kind != FOUND_PERFECT && kind != FOUND_WILD) {
        if (kind != FOUND_LONG_LINE)
            finds->tooLong.insert(finds->tooLong.end(), text, text + len + 1);
        return;
    }
    FindChain &chain = kind == FOUND_PERFECT ? finds->perfect : finds->wild;
    size_t need = FIND_HEAD + len + 1; /* a path is shorter than a tree-file line */
    if (chain.blocks.empty() || chain.blocks.back().size - chain.blocks.back().used < need) {
        size_t size = need > st->sizes.keepBlock ? need : st->sizes.keepBlock;
        chain.blocks.push_back(FindBlock{textNewSize((int)size), 0, size});
    }
    FindBlock &block = chain.blocks.back();
    char *at = block.data + block.used;
    uint32_t hash = dupIndexHash(text);
    uint16_t length = (uint16_t)len;
    memcpy(at, &hash, 4);
    memcpy(at + 4, &length, 2);
    memcpy(at + FIND_HEAD, text, len + 1);
    block.used += need;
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
    treeReaderFindSpecial(r, 0);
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
            if (e - lineStart >= TREE_LINE_MAX || special < e) {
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
    treeReaderFindSpecial(r, 0);
    size_t limit = r->nextCR < r->nextNUL ? r->nextCR : r->nextNUL;
    if (limit > r->end) limit = r->end;
    const char *lastNL = (const char *)memrchr(r->buf + r->pos, '\n', limit - r->pos);
    if (lastNL == NULL) return r->pos;
    size_t regionEnd = (size_t)(lastNL - r->buf) + 1;
    /* Hop from line start to line start: the last '\n' among the next 1023 bytes. */
    for (size_t q = r->pos; q < regionEnd;) {
        size_t span = regionEnd - q < TREE_LINE_MAX ? regionEnd - q : TREE_LINE_MAX;
        const char *nl = (const char *)memrchr(r->buf + q, '\n', span);
        if (nl == NULL) return q;
        q = (size_t)(nl - r->buf) + 1;
    }
    return regionEnd;
}

/* The line holding the last component that starts at at and ends at e. */
static void searchCandidate(TreeReader *r, SearchState *st, size_t start, size_t at, size_t e) {
    size_t from = at - start > TREE_LINE_MAX ? at - TREE_LINE_MAX : start;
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
    TreeSearch search = {fragment, icase,         wildonly,      perfect, wild, bans,
                         filters,  dupIndexNew(), dupIndexNew(), 0,       {}};
    searchTreeFile(&search, treefile, relative);
    freeDupIndex(search.perfectIndex);
    freeDupIndex(search.wildIndex);
}

/* The state of one search of treefile (NULL: paths given one by one); free with
 * freeSearchState. */
static SearchState *newSearchState(const TreeSearch *search, const char *treefile, int relative) {
    const char *fragment = search->fragment;
    if (fragment == NULL) fragment = "";

    SearchState *st = (SearchState *)textNewSize((int)sizeof(SearchState));
    /* Every search starts in one go, finding nothing yet; searchRanges changes that. */
    memset(st, 0, sizeof *st);
    st->treefile = treefile;
    st->threads = search->threads;
    st->sizes = treeSearchSizes(&search->sizes);
    st->icase = search->icase;
    st->relative = relative;
    st->perfect = search->perfect;
    st->wild = search->wild;
    st->bans = search->bans;
    st->filters = search->filters;
    st->perfectIndex = search->perfectIndex;
    st->wildIndex = search->wildIndex;
    st->pathPat =
        buildPatterns(fragment, &st->perfectPat, &st->wildPat, &st->perfectOn, search->wildonly);
    buildFold(st->fold, st->icase);
    st->litLen = dd_fixed_prefix(st->wildPat, st->icase);
    if (st->litLen > TREE_LINE_MAX) st->litLen = TREE_LINE_MAX + 1; /* no name is that long */
    for (size_t i = 0; i < st->litLen && i < TREE_LINE_MAX; i++) {
        st->litAny[i] = st->wildPat[i] == '?';
        st->lit[i] = st->fold[(unsigned char)st->wildPat[i]];
        if (i > 0 && i < 32 && !st->litAny[i] && st->anchor == 0) st->anchor = i;
    }
    const char *slash = strrchr(fragment, '/');
    st->literalName = strpbrk(slash ? slash + 1 : fragment, "*?[\\") == NULL &&
                      st->litLen + 1 == strlen(st->wildPat); /* the prefix is all of it */
    st->pathImplied =
        slash == NULL && st->pathPat[0] == '*' && strcmp(st->pathPat + 1, st->wildPat) == 0;
    if (relative && treefile) st->prefixLen = treePrefixLen(treefile);
    return st;
}

static void freeSearchState(SearchState *st) {
    free(st->pathPat);
    free(st->perfectPat);
    free(st->wildPat);
    free(st);
}

void searchTreeFile(const TreeSearch *search, const char *treefile, int relative) {
    TreeReader r;
    if (treefile == NULL || treeReaderOpen(&r, treefile, 0) != 0) {
        fprintf(stderr, _("Zub: error: Permission denied to open file %s\n"),
                treefile ? treefile : "");
        return;
    }
    SearchState *st = newSearchState(search, treefile, relative);

    /* The first two literal characters locate candidates; they must not be line or
     * component ends themselves. */
    st->byCandidates = st->litLen > 0 && !st->litAny[0] && st->lit[0] != '\n' &&
                       (st->anchor == 0 || st->lit[st->anchor] != '\n');
    /* The reader's open took only a regular file: its size is all that is asked. */
    struct stat info;
    /* The processors are asked only when the file is big enough to share. */
    int threads = 1;
    if (fstat(r.fd, &info) == 0 && (size_t)info.st_size >= 2 * st->sizes.rangeMin)
        threads = threads_for((long)info.st_size, (long)st->sizes.rangeMin,
                              usable_cpus_within(st->threads));
    if (threads > 1)
        searchRanges(st, r.fd, info.st_size, (size_t)threads);
    else
        searchRange(&r, st);
    treeReaderClose(&r);
    freeSearchState(st);
}

void searchPaths(const TreeSearch *search, const char *const *paths, size_t count) {
    SearchState *st = newSearchState(search, NULL, 0);
    char line[DD_MAXPATH];
    for (size_t i = 0; i < count; i++) {
        size_t len = strlen(paths[i]);
        /* A tree-file line that long is split by the reader; no path of it is offered. */
        if (len == 0 || len >= TREE_LINE_MAX) continue;
        memcpy(line, paths[i], len + 1);
        searchLine(st, line, len);
    }
    freeSearchState(st);
}

/* Every line from the reader's position to its end. */
static void searchRange(TreeReader *r, SearchState *st) {
    for (;;) {
        if (st->byCandidates)
            searchCandidates(r, st);
        else
            searchBuffer(r, st);
        size_t len;
        char *line = treeReaderNext(r, &len);
        if (line == NULL) break;
        searchLine(st, line, len);
    }
}

static void noteLongLine(void *arg) { keepFound((SearchState *)arg, FOUND_LONG_LINE, "", 0); }

/* A big file is cut at line starts into ranges searched at once, one thread each: the
 * reading (the kernel's copy) and the scan are most of a search. Line starts are the same
 * wherever the reading begins, since a '\n' ends every line, also one cut at
 * TREE_LINE_MAX; so each range finds what the search in one go finds there. The calling
 * thread takes the ranges' findings in file order. */
static void searchRanges(SearchState *st, int fd, off_t size, size_t count) {
    off_t starts[TREE_RANGES_MAX];
    size_t n = treeRangeStarts(fd, size, count, starts);
    std::vector<SearchState *> states(n);
    std::vector<RangeFinds> finds(n);
    int perfectBefore = !isEmptyNamesetArray(st->perfect);
    for (size_t i = 0; i < n; i++) {
        SearchState *part = (SearchState *)textNewSize((int)sizeof(SearchState));
        memcpy((void *)part, st, sizeof *part);
        part->deferred = 1;
        part->perfectKept = perfectBefore;
        part->finds = &finds[i];
        states[i] = part;
    }
    /* Range 0 is the calling thread's own; a thread that cannot start leaves its range to
     * the calling thread too. */
    run_workers((int)n, [&](int w) {
        size_t i = (size_t)w;
        TreeReader r;
        treeReaderOpenRange(&r, fd, starts[i], i + 1 < n ? starts[i + 1] : -1);
        r.onLongLine = noteLongLine;
        r.onLongLineArg = states[i];
        searchRange(&r, states[i]);
        treeReaderClose(&r);
    });
    size_t total = 0;
    for (const RangeFinds &f : finds) total += f.kinds.size();
    if (total >= st->sizes.bulkTake) {
        takeInBulk(st, finds);
    } else {
        for (RangeFinds &f : finds) takeFound(st, &f);
    }
    for (SearchState *part : states) free(part);
}

/* Reads a chain's paths in order; each block goes to the list once read, or is freed
 * when none of its paths was kept. */
typedef struct ChainReader {
    FindChain *chain;
    nameset *list;
    size_t block, at;
    int kept; /* a path of the current block went to the list */
} ChainReader;

/* The current block, read: adopted by the list when it holds a kept path, else freed. */
static void chainLeave(ChainReader *c) {
    FindBlock &block = c->chain->blocks[c->block];
    if (c->kept)
        namesetAdoptBlock(c->list, block.data, block.size);
    else
        free(block.data);
    c->kept = 0;
}

static const char *chainNext(ChainReader *c, uint32_t *hash) {
    if (c->at == c->chain->blocks[c->block].used) {
        chainLeave(c);
        c->block++;
        c->at = 0;
    }
    const char *record = c->chain->blocks[c->block].data + c->at;
    uint16_t length;
    memcpy(hash, record, 4);
    memcpy(&length, record + 4, 2);
    c->at += FIND_HEAD + length + 1;
    return record + FIND_HEAD;
}

/* The reader's block once all is read, and any after it. Those before it went when the
 * reader left them. */
static void chainRelease(ChainReader *c) {
    std::vector<FindBlock> &blocks = c->chain->blocks;
    for (; c->block < blocks.size(); c->block++) chainLeave(c);
    blocks.clear();
}

/* The report a range's finding stands for, made as the search in one go made it: 1 when
 * kind was a report (*tooLong then past its path), 0 for a match. wildLate: a perfect match
 * came first, and wild findings say nothing any more. */
static int reportFound(const SearchState *st, unsigned char kind, const char **tooLong,
                       int wildLate) {
    if (kind == FOUND_LONG_LINE) {
        report_long_line((int)TREE_LINE_MAX);
        return 1;
    }
    if (kind != FOUND_TOO_LONG_WILD && kind != FOUND_TOO_LONG_PERFECT) return 0;
    if (kind == FOUND_TOO_LONG_PERFECT || !wildLate)
        treeReportTooLong(st->treefile, st->prefixLen, *tooLong);
    *tooLong += strlen(*tooLong) + 1;
    return 1;
}

/* A range's findings, as the search in one go would have offered them. */
static void takeFound(SearchState *st, RangeFinds *finds) {
    ChainReader perfect = {&finds->perfect, st->perfect, 0, 0, 0};
    ChainReader wild = {&finds->wild, st->wild, 0, 0, 0};
    const char *tooLong = finds->tooLong.data();
    for (unsigned char kind : finds->kinds) {
        int wildLate = !isEmptyNamesetArray(st->perfect);
        if (reportFound(st, kind, &tooLong, wildLate)) continue;
        ChainReader *c = kind == FOUND_PERFECT ? &perfect : &wild;
        uint32_t hash;
        char *path = (char *)chainNext(c, &hash);
        if (kind == FOUND_WILD && wildLate) continue;
        DupIndex *index = kind == FOUND_PERFECT ? st->perfectIndex : st->wildIndex;
        if (addUnlessDouble(path, hash, c->list, index)) c->kept = 1;
    }
    chainRelease(&perfect);
    chainRelease(&wild);
    std::vector<unsigned char>().swap(finds->kinds);
    std::vector<char>().swap(finds->tooLong);
}

/* ---- many findings: taken in by every thread at once ---- */

/* What takeFound does to every range in turn, with the duplicate tests shared out: the
 * reports and the cut of the wild list at the first perfect match come from one pass over
 * the kinds, which is cheap; the matches go into their lists in one step each. */
static void takeInBulk(SearchState *st, std::vector<RangeFinds> &finds) {
    int perfectSeen = !isEmptyNamesetArray(st->perfect);
    std::vector<size_t> perfectTaken(finds.size(), 0), wildTaken(finds.size(), 0);
    for (size_t i = 0; i < finds.size(); i++) {
        const char *tooLong = finds[i].tooLong.data();
        for (unsigned char kind : finds[i].kinds) {
            if (reportFound(st, kind, &tooLong, perfectSeen)) continue;
            if (kind == FOUND_PERFECT) {
                /* The first goes into an empty list: no duplicate test can refuse it. */
                perfectTaken[i]++;
                perfectSeen = 1;
            } else if (!perfectSeen) {
                wildTaken[i]++;
            }
        }
        std::vector<unsigned char>().swap(finds[i].kinds);
        std::vector<char>().swap(finds[i].tooLong);
    }
    addInBulk(st->perfect, finds, 1, perfectTaken, st);
    addInBulk(st->wild, finds, 0, wildTaken, st);
}

/* Appends to list the first taken[i] paths of each range's chain, in order, less those that
 * a path before them (in the list already or earlier in the chains) equals with letter case
 * ignored: what addUnlessDouble one by one keeps. The paths are dealt out to the threads by
 * their hash, each thread's in list order, so that each thread tests its paths against a
 * table of its own that stays in its cache. A block goes to the list when it holds a kept
 * path, else it is freed. The list's duplicate index catches up with the new entries at its
 * next test. */
static void addInBulk(nameset *list, std::vector<RangeFinds> &finds, int perfect,
                      const std::vector<size_t> &taken, const SearchState *st) {
    size_t before = (size_t)getSizeOfNamesetArray(list), total = before;
    int workers = 0;
    for (size_t i = 0; i < finds.size(); i++) total += taken[i];
    /* No list is that long: nor can a file hold it. */
    if (total == before || total > (size_t)INT32_MAX) {
        for (RangeFinds &range : finds) {
            FindChain &chain = perfect ? range.perfect : range.wild;
            for (FindBlock &block : chain.blocks) free(block.data);
            chain.blocks.clear();
        }
        return;
    }
    workers =
        threads_for((long)total, (long)(st->sizes.bulkTake / 4), usable_cpus_within(st->threads));
    setSizeOfNamesetArray(list, (int)total);
    char **array = namesetGetArray(list);

    /* Pieces of the list in order: the entries it had, cut in one piece per worker, then
     * each range's paths. */
    struct Piece {
        size_t from, to;
        RangeFinds *range; /* NULL: entries the list had */
    };
    std::vector<Piece> pieces;
    for (int w = 0; w < workers; w++)
        pieces.push_back(Piece{before * w / workers, before * (w + 1) / workers, NULL});
    for (size_t i = 0, at = before; i < finds.size(); at += taken[i], i++)
        pieces.push_back(Piece{at, at + taken[i], &finds[i]});
    std::vector<uint32_t> oldHashes(before);
    auto hashAt = [&](size_t at) { /* once the piece is in place */
                                   if (at < before) return oldHashes[at];
                                   uint32_t hash;
                                   memcpy(&hash, array[at] - FIND_HEAD, 4);
                                   return hash;
    };
    auto dealt = [workers](uint32_t hash) {
        return (int)(((uint64_t)hash * (uint64_t)workers) >> 32);
    };
    /* tally[p * workers + w]: the paths of piece p dealt to worker w. */
    std::vector<size_t> tally(pieces.size() * (size_t)workers, 0);
    /* Where each block's paths end in the list. */
    std::vector<std::vector<size_t>> blockEnds(finds.size());
    run_workers(workers, [&](int w) {
        for (size_t p = (size_t)w; p < pieces.size(); p += (size_t)workers) {
            Piece &piece = pieces[p];
            if (piece.range) {
                FindChain &chain = perfect ? piece.range->perfect : piece.range->wild;
                std::vector<size_t> &ends = blockEnds[(size_t)(piece.range - finds.data())];
                size_t at = piece.from;
                for (FindBlock &block : chain.blocks) {
                    for (size_t used = 0; used < block.used && at < piece.to; at++) {
                        uint16_t length;
                        memcpy(&length, block.data + used + 4, 2);
                        array[at] = block.data + used + FIND_HEAD;
                        used += FIND_HEAD + length + 1;
                    }
                    ends.push_back(at);
                }
            } else {
                for (size_t at = piece.from; at < piece.to; at++)
                    oldHashes[at] = array[at] ? dupIndexHash(array[at]) : 0;
            }
            for (size_t at = piece.from; at < piece.to; at++)
                if (array[at]) tally[p * workers + dealt(hashAt(at))]++;
        }
    });
    /* Worker w's paths lie in list order from start[w]: piece by piece. */
    std::vector<size_t> place(tally.size()), start((size_t)workers + 1);
    size_t dealtCount = 0;
    for (int w = 0; w < workers; w++) {
        start[w] = dealtCount;
        for (size_t p = 0; p < pieces.size(); p++) {
            place[p * workers + w] = dealtCount;
            dealtCount += tally[p * workers + w];
        }
        start[w + 1] = dealtCount;
    }
    struct Dealt {
        uint32_t entry, hash;
    };
    std::vector<Dealt> deal(start[workers]);
    run_workers(workers, [&](int w) {
        for (size_t p = (size_t)w; p < pieces.size(); p += (size_t)workers) {
            size_t *next = &place[p * workers];
            for (size_t at = pieces[p].from; at < pieces[p].to; at++) {
                if (!array[at]) continue;
                uint32_t hash = hashAt(at);
                deal[next[dealt(hash)]++] = Dealt{(uint32_t)at, hash};
            }
        }
    });
    std::vector<uint32_t>().swap(oldHashes);

    std::vector<unsigned char> doubled(total, 0);
    std::atomic<size_t> doubles{0};
    run_workers(workers, [&](int w) {
        const Dealt *mine = deal.data() + start[w];
        size_t count = start[w + 1] - start[w], found = 0;
        size_t capacity = 16;
        while (capacity < count + count / 2) capacity <<= 1;
        std::vector<uint32_t> slots(capacity, 0); /* place in mine + 1, 0 when free */
        size_t mask = capacity - 1;
        for (size_t i = 0; i < count; i++) {
            uint32_t hash = mine[i].hash;
            size_t slot = hash & mask;
            int same = 0;
            for (; slots[slot]; slot = (slot + 1) & mask) {
                const Dealt &other = mine[slots[slot] - 1];
                if (other.hash == hash && dd_fold_equal(array[other.entry], array[mine[i].entry])) {
                    same = 1;
                    break;
                }
            }
            if (!same) {
                slots[slot] = (uint32_t)i + 1;
            } else if (mine[i].entry >= before) {
                doubled[mine[i].entry] = 1;
                found++;
            }
        }
        doubles += found;
    });
    std::vector<Dealt>().swap(deal);

    size_t kept = total;
    if (doubles.load() > 0) {
        kept = before;
        for (size_t at = before; at < total; at++)
            if (!doubled[at]) array[kept++] = array[at];
    }
    for (size_t i = 0, at = before; i < finds.size(); i++) {
        FindChain &chain = perfect ? finds[i].perfect : finds[i].wild;
        for (size_t b = 0; b < chain.blocks.size(); b++) {
            size_t end = b < blockEnds[i].size() ? blockEnds[i][b] : at;
            int keep = 0;
            for (; at < end && !keep; at++) keep = !doubled[at];
            at = end;
            if (keep)
                namesetAdoptBlock(list, chain.blocks[b].data, chain.blocks[b].size);
            else
                free(chain.blocks[b].data);
        }
        chain.blocks.clear();
    }
    setSizeOfNamesetArray(list, (int)kept);
}
