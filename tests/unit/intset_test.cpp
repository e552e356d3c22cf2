/*
 * Checks the growable int array: null sets, element edits, copying, the text dump and the exit
 * when space runs out. Sets are built with setOf() and compared as vectors through contents(),
 * which reads the array and size fields directly.
 */
#include "records/intset.h"

#include <gtest/gtest.h>
#include <limits.h>

#include "unit/recordtest.h"

typedef std::vector<int> Ints;

static intset *setOf(const Ints &values) {
    intset *set = intsetNew();
    for (int value : values) addToIntset(value, set);
    return set;
}

// Needs a non-null set. An empty one has a NULL array and size 0, which gives an empty vector.
static Ints contents(intset *set) { return Ints(set->array, set->array + set->size); }

TEST(Intset, NullSetIsEmptyAndIgnored) {
    EXPECT_EQ(isEmptyIntset(NULL), 1);
    EXPECT_EQ(getSizeOfIntset(NULL), 0);
    EXPECT_EQ(intsetHasArray(NULL), 0);
    EXPECT_EQ(intsetGetArray(NULL), nullptr);
    EXPECT_EQ(elementAtIntset(0, NULL), 0);
    EXPECT_EQ(copyIntset(NULL), nullptr);
    setSizeOfIntset(NULL, 3);
    putElementAtIntset(1, 0, NULL);
    addToIntset(1, NULL);
    insertElementAtIntset(1, 0, NULL);
    removeElementAtIntset(0, NULL);
    extendIntset(NULL, NULL);
    freeIntset(NULL);
}

TEST(Intset, ElementOperations) {
    intset *set = setOf({7, 8});
    // Out of range reads as 0, the same as a stored zero.
    for (int index : {-1, 2, INT_MIN}) EXPECT_EQ(elementAtIntset(index, set), 0);
    EXPECT_EQ(elementAtIntset(1, set), 8);
    freeIntset(set);

    set = intsetNew();
    // Grows the empty set to six elements, zeros before the 9. Shrinking to 2 drops the 9, and
    // growing to 4 adds zeros.
    putElementAtIntset(9, 5, set);
    EXPECT_EQ(contents(set), (Ints{0, 0, 0, 0, 0, 9}));
    setSizeOfIntset(set, 2);
    setSizeOfIntset(set, 4);
    EXPECT_EQ(contents(set), (Ints{0, 0, 0, 0}));
    setSizeOfIntset(set, 0);
    EXPECT_EQ(set->array, nullptr);
    freeIntset(set);

    struct {
        int position;
        // Position 4 lies past the two elements, so slots 2 and 3 become 0 and the size 5.
        Ints expected;
    } inserts[] = {{0, {5, 1, 2}}, {1, {1, 5, 2}}, {4, {1, 2, 0, 0, 5}}};
    for (const auto &c : inserts) {
        set = setOf({1, 2});
        insertElementAtIntset(5, c.position, set);
        EXPECT_EQ(contents(set), c.expected) << "position " << c.position;
        freeIntset(set);
    }

    set = setOf({1, 2, 3});
    // Both 3, one past the end, and -1 are ignored.
    removeElementAtIntset(3, set);
    removeElementAtIntset(-1, set);
    removeElementAtIntset(0, set);
    EXPECT_EQ(contents(set), (Ints{2, 3}));
    freeIntset(set);
}

TEST(Intset, CopyAndExtendCopyValues) {
    intset *set = setOf({1, 2});
    intset *copy = copyIntset(set);
    extendIntset(set, copy);
    // Source and target are the same set: the two original elements are appended once, giving 1,
    // 2, 1, 2, although the size grows meanwhile.
    extendIntset(set, set);
    // Written after the copying, so the 9 would show in copy if the two shared an array.
    putElementAtIntset(9, 0, set);
    EXPECT_EQ(contents(copy), (Ints{1, 2, 1, 2}));
    EXPECT_EQ(contents(set), (Ints{9, 2, 1, 2}));
    freeIntset(set);
    freeIntset(copy);
}

TEST(Intset, Dump) {
    struct {
        Ints values;
        bool null;
        int showNull;
        const char *expected;
    } cases[] = {
        {{}, true, 0, ""},
        {{}, true, 1, " {\n  NULL\n }\n"},
        {{}, false, 0, " {\n }\n"},
        {{}, false, 1, " {\n  int array : NULL\n }\n"},
        /* every element is printed, zeros included, whatever showNull */
        {{0, 4}, false, 0, " {\n  int size : 2\n  int array[0] : 0\n  int array[1] : 4\n }\n"},
    };
    for (const auto &c : cases) {
        // For the null rows values is unused, and freeIntset accepts the NULL.
        intset *set = c.null ? NULL : setOf(c.values);
        EXPECT_EQ(captured([&](FILE *f) { printIntset(" ", set, f, c.showNull); }), c.expected);
        freeIntset(set);
    }
}

static intset *doomed;

TEST(Intset, FailureNames) {
    Exit put = inChild([] {
        doomed = intsetNew();
        // The set would need INT_MAX + 1 elements, which an int size cannot hold, so the process
        // exits with a message naming the call.
        putElementAtIntset(1, INT_MAX, doomed);
    });
    EXPECT_EQ(put.status, 1);
    EXPECT_EQ(put.stderrText, noSpace("putElementAtIntset(i, position, set)"));
}
