/* nameset: the program's list type, an exact-size array of strings with its count. Whether
 * the strings are owned is the caller's convention; the program stores textNew copies and
 * releases its lists with cleanup 1. */
#include "records/nameset.h"

#include <stdint.h>

#include <algorithm>

#include "core/alloc.h"
#include "records/Text.h"
#include "records/recordarray.h"

/* The blocks a set took, sorted by address before a look-up (only when entries are freed). */
typedef struct NamesetBlock {
    // Half-open range: start is also the pointer later given to free, end the first address past
    // the block. Integers are used because ordering pointers from separate allocations with < is
    // unspecified.
    uintptr_t start, end;
} NamesetBlock;
/* The sorted blocks that reach into one stretch of 2^kGranuleBits bytes of the address
 * space: a look-up goes straight to the few blocks near a string instead of searching all
 * of them, which for millions of strings freed at the end of a big search was most of the
 * time the release took. */
static const int kGranuleBits = 18;
typedef struct NamesetGranule {
    uintptr_t granule;    /* address >> kGranuleBits */
    uint32_t first, last; /* blocks [first, last) of the sorted items; last 0: a free slot */
} NamesetGranule;
struct namesetBlocks {
    NamesetBlock *items;
    size_t count, room;
    int sorted;
    NamesetGranule *granules; /* an open-addressed table, built with the sorting */
    size_t granuleRoom;       /* a power of two */
};

static size_t granuleSlot(const namesetBlocks *blocks, uintptr_t granule);
static void sortBlocks(namesetBlocks *blocks);
static int inBlocks(namesetBlocks *blocks, const char *text);
static void freeBlocks(namesetBlocks *blocks);

static const RecordArrayNames namesetNames = {"setSizeOfNamesetArray(n, size)",
                                              "putElementAtNamesetArray(t, position, set)",
                                              "addToNamesetArray()"};
typedef RecordArray<nameset, char *, &nameset::array, namesetNames> Array;

nameset *namesetNew(void) {
    nameset *set = Array::make("namesetNew()");
    // make fills in just the array and the size of malloc'd memory, so this field would otherwise
    // hold garbage.
    set->blocks = NULL;
    return set;
}

void freeNameset(nameset *set, int cleanup) {
    if (set == NULL) return;
    // Taken out first, because release frees the set itself while its blocks are still needed.
    namesetBlocks *blocks = set->blocks;
    if (blocks == NULL) {
        Array::release(set, cleanup, recordFreeText);
        return;
    }
    Array::release(set, cleanup, [blocks](char *text) {
        // An entry inside a block is not the start of its own allocation, so passing it to free
        // would corrupt the heap.
        if (!inBlocks(blocks, text)) free(text);
    });
    // Last, since the look-ups above read the block table until the final entry is checked.
    freeBlocks(blocks);
}

void namesetAdoptBlock(nameset *set, char *block, size_t size) {
    if (set == NULL) {
        free(block);
        return;
    }
    if (set->blocks == NULL) {
        set->blocks = (namesetBlocks *)xcalloc(1, sizeof(namesetBlocks), "namesetAdoptBlock()");
    }
    namesetBlocks *blocks = set->blocks;
    if (blocks->count == blocks->room) {
        size_t room = blocks->room ? 2 * blocks->room : 16;
        blocks->items = (NamesetBlock *)xreallocarray(blocks->items, room, sizeof(NamesetBlock),
                                                      "namesetAdoptBlock()");
        blocks->room = room;
    }
    blocks->items[blocks->count++] = NamesetBlock{(uintptr_t)block, (uintptr_t)block + size};
    blocks->sorted = 0;
}

/* The last granule the block reaches into. */
static uintptr_t granuleEnd(const NamesetBlock &b) {
    return (b.end > b.start ? b.end - 1 : b.start) >> kGranuleBits;
}

static size_t granuleSlot(const namesetBlocks *blocks, uintptr_t granule) {
    size_t mask = blocks->granuleRoom - 1;
    size_t slot = (size_t)((granule * 0x9e3779b97f4a7c15ull) >> 32) & mask;
    while (blocks->granules[slot].last != 0 && blocks->granules[slot].granule != granule)
        slot = (slot + 1) & mask;
    return slot;
}

static void sortBlocks(namesetBlocks *blocks) {
    std::sort(blocks->items, blocks->items + blocks->count,
              [](const NamesetBlock &a, const NamesetBlock &b) { return a.start < b.start; });
    size_t spans = 0;
    for (size_t i = 0; i < blocks->count; i++)
        spans += granuleEnd(blocks->items[i]) - (blocks->items[i].start >> kGranuleBits) + 1;
    size_t room = 16;
    while (room < 2 * spans) room <<= 1;
    free(blocks->granules);
    blocks->granules = (NamesetGranule *)xcalloc(room, sizeof(NamesetGranule), "freeNameset()");
    blocks->granuleRoom = room;
    for (size_t i = 0; i < blocks->count; i++) {
        uintptr_t from = blocks->items[i].start >> kGranuleBits;
        uintptr_t to = granuleEnd(blocks->items[i]);
        for (uintptr_t g = from; g <= to; g++) {
            NamesetGranule &slot = blocks->granules[granuleSlot(blocks, g)];
            if (slot.last == 0) {
                slot.granule = g;
                slot.first = (uint32_t)i;
            }
            slot.last = (uint32_t)i + 1;
        }
    }
    blocks->sorted = 1;
}

static int inBlocks(namesetBlocks *blocks, const char *text) {
    if (!blocks->sorted) sortBlocks(blocks);
    uintptr_t at = (uintptr_t)text;
    const NamesetGranule &near = blocks->granules[granuleSlot(blocks, at >> kGranuleBits)];
    if (near.last == 0) return 0;
    const NamesetBlock *first = blocks->items + near.first, *last = blocks->items + near.last;
    const NamesetBlock *after = std::upper_bound(
        first, last, at, [](uintptr_t p, const NamesetBlock &b) { return p < b.start; });
    return after != first && at < after[-1].end;
}

static void freeBlocks(namesetBlocks *blocks) {
    for (size_t i = 0; i < blocks->count; i++) free((void *)blocks->items[i].start);
    free(blocks->items);
    free(blocks->granules);
    free(blocks);
}

char **namesetGetArray(nameset *set) { return Array::array(set); }

int namesetHasArray(nameset *set) { return Array::has(set); }

int getSizeOfNamesetArray(nameset *set) { return Array::size(set); }

int isEmptyNamesetArray(nameset *set) { return Array::isEmpty(set); }

char *elementAtNamesetArray(int index, nameset *set) { return Array::elementAt(index, set); }

void setSizeOfNamesetArray(nameset *set, int n) { Array::setSize(set, n); }

void putElementAtNamesetArray(char *text, int position, nameset *set) {
    Array::put(text, position, set);
}

void addToNamesetArray(char *text, nameset *set) { Array::add(text, set); }

void extendNamesetArray(nameset *source, nameset *destination) {
    // Both sets then hold the same pointers, so only one of them may free the strings, and
    // source's blocks must outlive their use through destination.
    Array::extend(source, destination);
}

void deepExtendNamesetArray(nameset *source, nameset *destination) {
    Array::extend(source, destination, textNew);
}

void removeElementAtNamesetArray(int index, nameset *set, int cleanup) {
    // A string held by a block loses its slot but not its memory, which goes with the block. An
    // index out of range yields NULL here and is then ignored by remove.
    if (set != NULL && set->blocks != NULL && cleanup == 1 &&
        inBlocks(set->blocks, elementAtNamesetArray(index, set)))
        cleanup = 0;
    Array::remove(index, set, cleanup, recordFreeText);
}

void releaseElementAtNamesetArray(int index, nameset *set) {
    char *text = elementAtNamesetArray(index, set);
    // Also covers a NULL set, so set can be dereferenced below.
    if (text == NULL) return;
    if (set->blocks == NULL || !inBlocks(set->blocks, text)) free(text);
    // The slot stays, so other indexes do not shift, and the NULL keeps a later cleanup from
    // freeing the string twice.
    set->array[index] = NULL;
}

void insertElementAtNamesetArray(char *text, int position, nameset *set) {
    Array::insert(text, position, set);
}

nameset *copyNameset(nameset *set, int deep) {
    // Unless deep is 1 the copy shares its strings with set, so set's blocks must outlive it. The
    // field-by-field copy also brings the blocks pointer across, and leaving it would free the
    // blocks twice.
    nameset *copy = Array::copy(set, deep, textNew, "copyNameset()");
    if (copy != NULL) copy->blocks = NULL; /* the blocks stay with set */
    return copy;
}

void printNameset(const char *indent, nameset *set, FILE *stream, int showNull) {
    Array::print(
        indent, set, stream, showNull, "text array", [](const char *, int) {},
        [&](const char *inner, int i, char *text, int show) {
            recordPrintText(inner, "text array", i, text, stream, show);
        });
}
