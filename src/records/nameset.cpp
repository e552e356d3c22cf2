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
    uintptr_t start, end;
} NamesetBlock;
struct namesetBlocks {
    NamesetBlock *items;
    size_t count, room;
    int sorted;
};

static int inBlocks(namesetBlocks *blocks, const char *text);
static void freeBlocks(namesetBlocks *blocks);

static const RecordArrayNames namesetNames = {"setSizeOfNamesetArray(n, size)",
                                              "putElementAtNamesetArray(t, position, set)",
                                              "addToNamesetArray()"};
typedef RecordArray<nameset, char *, &nameset::array, namesetNames> Array;

nameset *namesetNew(void) {
    nameset *set = Array::make("namesetNew()");
    set->blocks = NULL;
    return set;
}

void freeNameset(nameset *set, int cleanup) {
    if (set == NULL) return;
    namesetBlocks *blocks = set->blocks;
    if (blocks == NULL) {
        Array::release(set, cleanup, recordFreeText);
        return;
    }
    Array::release(set, cleanup, [blocks](char *text) {
        if (!inBlocks(blocks, text)) free(text);
    });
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

static int inBlocks(namesetBlocks *blocks, const char *text) {
    if (!blocks->sorted) {
        std::sort(blocks->items, blocks->items + blocks->count,
                  [](const NamesetBlock &a, const NamesetBlock &b) { return a.start < b.start; });
        blocks->sorted = 1;
    }
    uintptr_t at = (uintptr_t)text;
    const NamesetBlock *after =
        std::upper_bound(blocks->items, blocks->items + blocks->count, at,
                         [](uintptr_t p, const NamesetBlock &b) { return p < b.start; });
    return after != blocks->items && at < after[-1].end;
}

static void freeBlocks(namesetBlocks *blocks) {
    for (size_t i = 0; i < blocks->count; i++) free((void *)blocks->items[i].start);
    free(blocks->items);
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
    Array::extend(source, destination);
}

void deepExtendNamesetArray(nameset *source, nameset *destination) {
    Array::extend(source, destination, textNew);
}

void removeElementAtNamesetArray(int index, nameset *set, int cleanup) {
    if (set != NULL && set->blocks != NULL && cleanup == 1 &&
        inBlocks(set->blocks, elementAtNamesetArray(index, set)))
        cleanup = 0;
    Array::remove(index, set, cleanup, recordFreeText);
}

void releaseElementAtNamesetArray(int index, nameset *set) {
    char *text = elementAtNamesetArray(index, set);
    if (text == NULL) return;
    if (set->blocks == NULL || !inBlocks(set->blocks, text)) free(text);
    set->array[index] = NULL;
}

void insertElementAtNamesetArray(char *text, int position, nameset *set) {
    Array::insert(text, position, set);
}

nameset *copyNameset(nameset *set, int deep) {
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
