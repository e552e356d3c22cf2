/* The duplicate test runs for every candidate of a search, so a linear scan would make a
 * search quadratic in its number of matches. A list tested often keeps a hash index of its
 * entries, folded to lower case; the caller owns the index and passes it with its list. The
 * lists it serves only grow between calls: the index is extended with the entries appended
 * since the last call, and rebuilt when the list shrank, is another list, or its first or
 * last indexed entry changed (pointer or text). A hit is always confirmed against the list
 * itself. */
#include "data/dupindex.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "base/match.h"
#include "core/alloc.h"
#include "core/common.h"
#include "records/Text.h"

typedef struct DupSlot {
    uint32_t entry; /* entry index + 1, 0 when free */
    uint32_t hash;
} DupSlot;

struct DupIndex {
    nameset *list;
    int count;         /* entries 0 .. count-1 are indexed */
    const char *first; /* the entries at 0 and count-1 when they were indexed */
    const char *last;
    char *firstText; /* and copies of their text, in case the memory was reused */
    char *lastText;
    size_t firstRoom, lastRoom;
    DupSlot *slots;
    size_t capacity; /* a power of two, or 0 */
};

enum { DUP_LINEAR_LIMIT = 16 };

static uint64_t foldWord(uint64_t w);
static uint32_t foldHash(const char *text);
static uint32_t foldWordsHash(const char *text);
static int dupTest(const char *path, int hashed, uint32_t hash, nameset *list, DupIndex *index);
static void dupIndexFollow(DupIndex *index, nameset *list);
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

static void dupIndexGrow(DupIndex *index, size_t capacity) {
    DupSlot *old = index->slots;
    size_t oldCapacity = index->capacity;
    index->slots = (DupSlot *)xcalloc(capacity, sizeof(DupSlot), "check_double_match()");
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

static void dupIndexFollow(DupIndex *index, nameset *list) {
    if (index->list != list) {
        index->list = list;
        index->count = 0;
    }
    int size = getSizeOfNamesetArray(list);
    if (index->count > size ||
        (index->count > 0 && (!dupEntrySame(list, 0, index->first, index->firstText) ||
                              !dupEntrySame(list, index->count - 1, index->last, index->lastText))))
        index->count = 0;
    /* Nothing new: the common case of a search whose candidates were duplicates. */
    if (index->count == size && size > 0) return;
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
    return check_double_match_indexed(path, list, NULL);
}

uint32_t dupIndexHash(const char *path) { return foldHash(path); }

int check_double_match_indexed(const char *path, nameset *list, DupIndex *index) {
    if (path == NULL || isEmptyNamesetArray(list)) return 0;
    return dupTest(path, 0, 0, list, index);
}

/* hashed 0: the hash is computed here when the index is used. */
static int dupTest(const char *path, int hashed, uint32_t hash, nameset *list, DupIndex *index) {
    int size = getSizeOfNamesetArray(list);
    if (size <= DUP_LINEAR_LIMIT || index == NULL) {
        for (int i = 0; i < size; i++) {
            const char *entry = elementAtNamesetArray(i, list);
            if (entry != NULL && dd_fold_equal(entry, path)) return 1;
        }
        return 0;
    }
    dupIndexFollow(index, list);
    if (!hashed) hash = foldHash(path);
    size_t mask = index->capacity - 1;
    for (size_t at = hash & mask; index->slots[at].entry; at = (at + 1) & mask) {
        if (index->slots[at].hash != hash) continue;
        const char *entry = elementAtNamesetArray((int)index->slots[at].entry - 1, list);
        if (entry != NULL && dd_fold_equal(entry, path)) return 1;
    }
    return 0;
}

int addUnlessDouble(char *path, uint32_t hash, nameset *list, DupIndex *index) {
    if (path == NULL) return 0;
    if (!isEmptyNamesetArray(list) && dupTest(path, 1, hash, list, index)) return 0;
    addToNamesetArray(path, list);
    /* Indexed at once while the index is in step with the list, instead of at the next
     * test, which would hash path again and copy it as the new last entry anyway. */
    int size = getSizeOfNamesetArray(list);
    if (index != NULL && index->list == list && index->count == size - 1 && size > 1 &&
        index->capacity > 0) {
        if ((size_t)size * 2 > index->capacity) dupIndexGrow(index, index->capacity * 2);
        dupIndexInsert(index, hash, size - 1);
        index->count = size;
        index->last = path;
        dupKeepText(&index->lastText, &index->lastRoom, path);
    }
    return 1;
}

DupIndex *dupIndexNew(void) { return (DupIndex *)xcalloc(1, sizeof(DupIndex), "dupIndexNew()"); }

void freeDupIndex(DupIndex *index) {
    if (index == NULL) return;
    free(index->slots);
    free(index->firstText);
    free(index->lastText);
    free(index);
}

void addCopyUnlessDouble(const char *path, nameset *list, DupIndex *index) {
    char *copy = textNew(path);
    if (!addUnlessDouble(copy, dupIndexHash(copy), list, index)) free(copy);
}
