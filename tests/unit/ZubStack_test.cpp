/*
 * Checks a record that keeps a growable list of path slots next to three integers: a maximum size
 * and the positions last added and current. Stacks with paths in them come from stackOf, are
 * changed through the generated-style element calls, and are compared as a whole through slots().
 * A test frees each stack it builds itself, except the one built in a child process that is
 * expected to exit.
 */
#include "records/ZubStack.h"

#include <gtest/gtest.h>
#include <limits.h>

#include "records/Text.h"
#include "unit/recordtest.h"

// The text "NULL" stands for a null slot, both in what stackOf is given and in what slots() is
// expected to return.
typedef std::vector<std::string> Names;

// The position in paths becomes the slot number, because each path is appended in turn. The caller
// owns the result and frees it.
static ZubStack *stackOf(int maxsize, int lastadded, int current, const Names &paths) {
    ZubStack *stack = ZubStackNew(maxsize);
    ZubStackSetLastadded(lastadded, stack);
    ZubStackSetCurrent(current, stack);
    for (const std::string &path : paths)
        addToZubStackDir(path == "NULL" ? NULL : textNew(path.c_str()), stack);
    return stack;
}

TEST(ZubStack, NewAndNull) {
    ZubStack *stack = ZubStackNew(10);
    EXPECT_EQ(ZubStackGetMaxsize(stack), 10);
    EXPECT_EQ(ZubStackGetLastadded(stack), 0);
    EXPECT_EQ(ZubStackGetCurrent(stack), 0);
    EXPECT_EQ(ZubStackGetDir(stack), nullptr);
    EXPECT_EQ(isEmptyZubStackDir(stack), 1);
    freeZubStack(stack, 1);

    EXPECT_EQ(ZubStackGetMaxsize(NULL), 0);
    EXPECT_EQ(ZubStackGetLastadded(NULL), 0);
    EXPECT_EQ(ZubStackGetCurrent(NULL), 0);
    EXPECT_EQ(ZubStackHasDir(NULL), 0);
    EXPECT_EQ(isEmptyZubStackDir(NULL), 1);
    EXPECT_EQ(elementAtZubStackDir(0, NULL), nullptr);
    EXPECT_EQ(copyZubStack(NULL, 1), nullptr);
    ZubStackSetCurrent(3, NULL);
    addToZubStackDir(NULL, NULL);
    freeZubStack(NULL, 1);
}

/* The two operations the stack logic stores paths with. */
TEST(ZubStack, AppendAndPutPastTheEnd) {
    ZubStack *stack = stackOf(3, -1, -1, {"/a"});
    // Slot 0 is the only one filled, so a put at 2 grows the list to three and leaves slot 1 null.
    putElementAtZubStackDir(textNew("/c"), 2, stack);
    EXPECT_EQ(slots(stack->dir, stack->size), (Names{"/a", "NULL", "/c"}));
    EXPECT_EQ(elementAtZubStackDir(3, stack), nullptr);
    // A put replaces the pointer without freeing the old text, so the old text is fetched first
    // and freed here.
    char *old = elementAtZubStackDir(0, stack);
    putElementAtZubStackDir(textNew("/d"), 0, stack);
    free(old);
    // Removing the null slot 1 moves "/c" down to 1; inserting "/b" there moves it back to 2.
    removeElementAtZubStackDir(1, stack, 1);
    insertElementAtZubStackDir(textNew("/b"), 1, stack);
    EXPECT_EQ(slots(stack->dir, stack->size), (Names{"/d", "/b", "/c"}));
    freeZubStack(stack, 1);
}

TEST(ZubStack, CopyKeepsPositions) {
    ZubStack *stack = stackOf(4, 1, 0, {"/a", "/b"});
    for (int deep : {0, 1}) {
        ZubStack *copy = copyZubStack(stack, deep);
        EXPECT_EQ(copy->maxsize, 4);
        EXPECT_EQ(copy->lastadded, 1);
        EXPECT_EQ(copy->current, 0);
        EXPECT_EQ(slots(copy->dir, copy->size), (Names{"/a", "/b"}));
        // A copy with deep 0 shares the path texts, one with deep 1 has its own. Freeing with the
        // same value keeps the original's texts alive for the next round.
        EXPECT_EQ(copy->dir[0] == stack->dir[0], deep == 0) << "deep " << deep;
        freeZubStack(copy, deep);
    }
    freeZubStack(stack, 1);
}

TEST(ZubStack, Dump) {
    struct {
        Names paths;
        // With 0 the line of a null slot is left out, yet size still counts it: 2 for one printed
        // path.
        int showNull;
        const char *expected;
    } cases[] = {
        {{}, 0, "{\n int maxsize : 3\n int lastadded : 1\n int current : 0\n}\n"},
        {{}, 1, "{\n int maxsize : 3\n int lastadded : 1\n int current : 0\n text dir : NULL\n}\n"},
        {{"/a", "NULL"},
         0,
         "{\n int maxsize : 3\n int lastadded : 1\n int current : 0\n int size : 2\n"
         " text dir[0] : /a\n}\n"},
        {{"/a", "NULL"},
         1,
         "{\n int maxsize : 3\n int lastadded : 1\n int current : 0\n int size : 2\n"
         " text dir[0] : /a\n text dir[1] : NULL\n}\n"},
    };
    for (const auto &c : cases) {
        ZubStack *stack = stackOf(3, 1, 0, c.paths);
        EXPECT_EQ(captured([&](FILE *f) { printZubStack("", stack, f, c.showNull); }), c.expected);
        freeZubStack(stack, 1);
    }
    EXPECT_EQ(captured([](FILE *f) { printZubStack("", NULL, f, 1); }), "{\n NULL\n}\n");
    EXPECT_EQ(captured([](FILE *f) { printZubStack("", NULL, f, 0); }), "");
}

static ZubStack *doomed;

TEST(ZubStack, FailureNames) {
    Exit put = inChild([] {
        doomed = ZubStackNew(10);
        // Slot INT_MAX would need a size one larger than an int can hold. The call ends the
        // process with status 1, hence the child.
        putElementAtZubStackDir(NULL, INT_MAX, doomed);
    });
    EXPECT_EQ(put.status, 1);
    EXPECT_EQ(put.stderrText, noSpace("putElementAtZubStackDir(t, position, set)"));
}
