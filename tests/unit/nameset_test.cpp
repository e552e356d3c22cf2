/*
 * Exercises nameset, a growable array of C strings that may hold null slots, partly through its
 * calls and partly by reading its array and size directly. setOf fills a set with heap strings and
 * contents turns the slots back into text, so a test can build, change and compare a set in a few
 * lines. Ownership runs through the tests: a cleanup or deep argument of exactly 1 frees or copies
 * the strings, while other values leave the pointers alone. That rule fixes the order of the last
 * calls in a test, since no string may be freed twice or lost.
 */
#include "records/nameset.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <string.h>

#include "records/Text.h"
#include "unit/recordtest.h"

typedef std::vector<std::string> Names;

// The name "NULL" becomes a null slot, which contents spells the same way, so expected lists can
// be compared directly. The set owns the other strings, and freeNameset with cleanup 1 releases
// them.
static nameset *setOf(const Names &names) {
    nameset *set = namesetNew();
    for (const std::string &name : names)
        addToNamesetArray(name == "NULL" ? NULL : textNew(name.c_str()), set);
    return set;
}

static Names contents(nameset *set) { return slots(set->array, set->size); }

TEST(Nameset, NullSetIsEmptyAndIgnored) {
    EXPECT_EQ(isEmptyNamesetArray(NULL), 1);
    EXPECT_EQ(getSizeOfNamesetArray(NULL), 0);
    EXPECT_EQ(namesetHasArray(NULL), 0);
    EXPECT_EQ(namesetGetArray(NULL), nullptr);
    EXPECT_EQ(elementAtNamesetArray(0, NULL), nullptr);
    EXPECT_EQ(copyNameset(NULL, 1), nullptr);
    char text[] = "t";
    setSizeOfNamesetArray(NULL, 3);
    putElementAtNamesetArray(text, 0, NULL);
    addToNamesetArray(text, NULL);
    insertElementAtNamesetArray(text, 0, NULL);
    removeElementAtNamesetArray(0, NULL, 1);
    extendNamesetArray(NULL, NULL);
    deepExtendNamesetArray(NULL, NULL);
    freeNameset(NULL, 1);
}

TEST(Nameset, ElementAccessOutOfRangeIsNull) {
    nameset *set = setOf({"a", "b"});
    for (int index : {-1, 2, INT_MIN, INT_MAX})
        EXPECT_EQ(elementAtNamesetArray(index, set), nullptr);
    EXPECT_STREQ(elementAtNamesetArray(1, set), "b");
    EXPECT_EQ(elementAtNamesetArray(0, set), set->array[0]) << "the slot itself, not a copy";
    freeNameset(set, 1);
}

TEST(Nameset, PutPastTheEndGrowsWithNullSlots) {
    nameset *set = namesetNew();
    // The string lands exactly at index 5, so the size goes from 0 to 6 and slots 0 to 4 are
    // filled with null.
    putElementAtNamesetArray(textNew("x"), 5, set);
    EXPECT_EQ(contents(set), (Names{"NULL", "NULL", "NULL", "NULL", "NULL", "x"}));
    /* Overwriting does not free the previous string: the caller still holds it. */
    char *old = set->array[5];
    putElementAtNamesetArray(textNew("y"), 5, set);
    EXPECT_EQ(getSizeOfNamesetArray(set), 6);
    /* A negative position is refused rather than written before the array. */
    putElementAtNamesetArray(old, -1, set);
    insertElementAtNamesetArray(old, -1, set);
    EXPECT_EQ(getSizeOfNamesetArray(set), 6);
    EXPECT_STREQ(set->array[5], "y");
    free(old);
    freeNameset(set, 1);
}

TEST(Nameset, ResizeKeepsStringsAndClearsNewSlots) {
    nameset *set = namesetNew();
    setSizeOfNamesetArray(set, 0);
    EXPECT_EQ(set->array, nullptr);
    EXPECT_EQ(set->size, 0);
    freeNameset(set, 1);

    set = setOf({"a", "b", "c"});
    char *kept[3] = {set->array[0], set->array[1], set->array[2]};
    setSizeOfNamesetArray(set, 0);
    EXPECT_EQ(set->array, nullptr);
    EXPECT_EQ(set->size, 0);
    EXPECT_STREQ(kept[1], "b") << "resizing to 0 must not free the strings";
    for (char *text : kept) addToNamesetArray(text, set);

    setSizeOfNamesetArray(set, 5);
    EXPECT_EQ(contents(set), (Names{"a", "b", "c", "NULL", "NULL"}));
    freeNameset(set, 1);
}

/* Shrinking and growing again across allocation boundaries must clear every regrown slot. */
TEST(Nameset, RegrownSlotsAreNull) {
    nameset *set = namesetNew();
    char text[] = "t";
    // The slots share one automatic array, so the removals and the release below pass cleanup 0; 1
    // would free memory that did not come from the heap.
    for (int i = 0; i < 1000; i++) addToNamesetArray(text, set);
    setSizeOfNamesetArray(set, 3);
    setSizeOfNamesetArray(set, 1000);
    EXPECT_EQ(set->size, 1000);
    int nulls = 0;
    for (int i = 0; i < 1000; i++) nulls += set->array[i] == NULL;
    EXPECT_EQ(nulls, 997);
    // The first 1000 removals empty the set, which drops the array; the other 1000 find nothing at
    // index 0 and must be ignored.
    for (int i = 0; i < 2000; i++) removeElementAtNamesetArray(0, set, 0);
    EXPECT_EQ(set->array, nullptr);
    freeNameset(set, 0);
}

TEST(Nameset, RemoveFreesOnlyWithCleanupOne) {
    for (int cleanup : {0, 1, 2}) {
        nameset *set = setOf({"a", "b", "c"});
        char *removed = set->array[0];
        removeElementAtNamesetArray(0, set, cleanup);
        EXPECT_EQ(contents(set), (Names{"b", "c"})) << "cleanup " << cleanup;
        // Without cleanup the removed string passes to the test, which checks that it is still
        // readable and then frees it. With cleanup 1 the pointer is already dangling and is not
        // touched.
        if (cleanup != 1) {
            EXPECT_STREQ(removed, "a");
            free(removed);
        }
        removeElementAtNamesetArray(-1, set, 1);
        removeElementAtNamesetArray(2, set, 1);
        EXPECT_EQ(contents(set), (Names{"b", "c"}));
        removeElementAtNamesetArray(1, set, 1);
        EXPECT_EQ(contents(set), (Names{"b"}));
        freeNameset(set, 1);
    }
}

/* Entries stored in adopted blocks go with their blocks; the others are freed one by one,
 * by a removal as by the release (the sanitizer build tells a wrong free or a leak). */
TEST(Nameset, AdoptedBlocksFreeTheirEntriesInOneGo) {
    nameset *set = namesetNew();
    char *blocks[2];
    for (char *&block : blocks) {
        block = textNewSize(8);
        namesetAdoptBlock(set, block, 8);
    }
    // blocks[1] holds two strings: "b1" with its terminator takes bytes 0 to 2, so "b2" starts at
    // byte 3.
    strcpy(blocks[1], "b1");
    strcpy(blocks[1] + 3, "b2");
    strcpy(blocks[0], "a1");
    addToNamesetArray(blocks[1], set);
    addToNamesetArray(textNew("heap1"), set);
    addToNamesetArray(blocks[0], set);
    addToNamesetArray(NULL, set);
    addToNamesetArray(blocks[1] + 3, set);
    addToNamesetArray(textNew("heap2"), set);
    // Copied before the removals, so it keeps all six entries; comparing it after set and its
    // blocks are gone shows that it points into neither.
    nameset *deep = copyNameset(set, 1);
    removeElementAtNamesetArray(0, set, 1);
    removeElementAtNamesetArray(0, set, 1);
    EXPECT_EQ(contents(set), (Names{"a1", "NULL", "b2", "heap2"}));
    // A release clears the slot but keeps the size, so the indexes do not shift as they do after a
    // removal. Slot 1 is null already and 9 is past the end, so those two calls change nothing.
    releaseElementAtNamesetArray(2, set);
    releaseElementAtNamesetArray(3, set);
    releaseElementAtNamesetArray(1, set);
    releaseElementAtNamesetArray(9, set);
    EXPECT_EQ(contents(set), (Names{"a1", "NULL", "NULL", "NULL"}));
    freeNameset(set, 1);
    EXPECT_EQ(contents(deep), (Names{"b1", "heap1", "a1", "NULL", "b2", "heap2"}));
    freeNameset(deep, 1);
    namesetAdoptBlock(NULL, textNewSize(8), 8); /* freed at once */
}

// Many blocks, from a few bytes (many of them in one stretch of the address space) to a
// megabyte (over several): each string at a block's first or last byte is the block's, every
// other one is freed on its own; the sanitizers see a wrong answer as a double free or a leak.
TEST(Nameset, ManyBlocksOfAnySizeTellTheirStringsFromTheHeap) {
    nameset *set = namesetNew();
    for (int round = 0; round < 2; round++) {
        for (size_t i = 0; i < 300; i++) {
            // Six blocks in each round have a megabyte plus i bytes; the others have 2 to 8, as i
            // = 7 gives 2 and i = 13 gives 8. Two bytes are the least that keeps the first and the
            // last byte apart.
            size_t size = i % 50 == 0 ? ((size_t)1 << 20) + i : 2 + i % 7;
            char *block = textNewSize((int)size);
            memset(block, 0, size);
            block[0] = 'x';
            namesetAdoptBlock(set, block, size);
            addToNamesetArray(block, set);
            addToNamesetArray(block + size - 1, set);
            addToNamesetArray(textNew("heap"), set);
        }
        // A look-up between the adoptions: the next one must be found all the same.
        releaseElementAtNamesetArray(2, set);
        EXPECT_EQ(elementAtNamesetArray(2, set), nullptr);
    }
    freeNameset(set, 1);
}

TEST(Nameset, Insert) {
    struct {
        int position;
        Names expected;
    } cases[] = {
        {0, {"t", "a", "b"}},
        {1, {"a", "t", "b"}},
        {2, {"a", "b", "t"}},
        {4, {"a", "b", "NULL", "NULL", "t"}},
    };
    for (const auto &c : cases) {
        nameset *set = setOf({"a", "b"});
        insertElementAtNamesetArray(textNew("t"), c.position, set);
        EXPECT_EQ(contents(set), c.expected) << "position " << c.position;
        freeNameset(set, 1);
    }
}

TEST(Nameset, ShallowCopySharesDeepCopyOwns) {
    nameset *set = setOf({"a", "NULL", "c"});
    nameset *shallow = copyNameset(set, 0);
    nameset *deep = copyNameset(set, 1);
    nameset *two = copyNameset(set, 2);
    EXPECT_EQ(contents(deep), contents(set));
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(shallow->array[i], set->array[i]);
        EXPECT_EQ(two->array[i], set->array[i]) << "deep counts only when exactly 1";
    }
    EXPECT_NE(deep->array[0], set->array[0]);
    EXPECT_EQ(deep->array[1], nullptr);
    freeNameset(two, 2); /* cleanup counts only when exactly 1: the strings stay */
    // The strings are freed through set alone. From here on shallow holds dangling pointers, so it
    // may only be released with cleanup 0, while deep still reads correctly from its own copies.
    freeNameset(set, 1);
    EXPECT_EQ(contents(deep), (Names{"a", "NULL", "c"}));
    freeNameset(shallow, 0);
    freeNameset(deep, 1);
}

TEST(Nameset, Extend) {
    nameset *source = setOf({"a", "b"});
    nameset *destination = setOf({"x"});
    extendNamesetArray(source, destination);
    EXPECT_EQ(contents(destination), (Names{"x", "a", "b"}));
    EXPECT_EQ(destination->array[1], source->array[0]);
    deepExtendNamesetArray(source, destination);
    EXPECT_EQ(contents(destination), (Names{"x", "a", "b", "a", "b"}));
    EXPECT_NE(destination->array[3], source->array[0]);
    /* A set extended with itself doubles once. */
    extendNamesetArray(source, source);
    EXPECT_EQ(contents(source), (Names{"a", "b", "a", "b"}));
    // Slots 2 and 3 repeat the pointers of 0 and 1. Cutting them off keeps the cleanup from
    // freeing each string twice.
    setSizeOfNamesetArray(source, 2);
    freeNameset(source, 1);
    // destination owns "x" and the two deep copies at 3 and 4. Slots 1 and 2 were shared with
    // source and are already freed, hence the single frees and cleanup 0.
    free(destination->array[0]);
    free(destination->array[3]);
    free(destination->array[4]);
    freeNameset(destination, 0);
}

// A null slot is skipped unless showNull is 1, yet the others keep their real index: "a", NULL,
// "c" prints array[0] and array[2]. Field lines get the indent plus one space.
TEST(Nameset, Dump) {
    struct {
        const char *indent;
        Names names; /* {"-"} stands for a NULL set */
        int showNull;
        const char *expected;
    } cases[] = {
        {"", {"-"}, 0, ""},
        {"", {"-"}, 2, ""},
        {"  ", {"-"}, 1, "  {\n   NULL\n  }\n"},
        {"", {}, 0, "{\n}\n"},
        {"", {}, 1, "{\n text array : NULL\n}\n"},
        {"",
         {"a", "NULL", "c"},
         0,
         "{\n int size : 3\n text array[0] : a\n text array[2] : c\n}\n"},
        {"\t",
         {"a", "NULL"},
         1,
         "\t{\n\t int size : 2\n\t text array[0] : a\n\t text array[1] : NULL\n\t}\n"},
    };
    for (const auto &c : cases) {
        nameset *set = c.names == Names{"-"} ? NULL : setOf(c.names);
        EXPECT_EQ(captured([&](FILE *f) { printNameset(c.indent, set, f, c.showNull); }),
                  c.expected);
        freeNameset(set, 1);
    }
}

static nameset *doomed; /* reachable from a global so the dying child reports no leak */

// Index INT_MAX would need INT_MAX + 1 slots, more than an int size can count. The call has to end
// the process, so it runs in a child; had it returned, inChild would report status 0.
TEST(Nameset, FailureNames) {
    Exit put = inChild([] {
        doomed = namesetNew();
        putElementAtNamesetArray(NULL, INT_MAX, doomed);
    });
    EXPECT_EQ(put.status, 1);
    EXPECT_EQ(put.stderrText, noSpace("putElementAtNamesetArray(t, position, set)"));
}
