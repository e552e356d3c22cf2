/*
 * Checks the string helpers and the lookup in a nameset, mostly through tables of cases that
 * include null and empty text. The strings made here are heap copies, so each test frees its own,
 * either directly or through freeNameset for those placed in a set.
 */
#include "records/Text.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <string.h>

#include "unit/recordtest.h"

// Adds a fresh copy of each name, in order, so a name's index in the list is its index in the set.
static nameset *setOf(std::vector<const char *> names) {
    nameset *set = namesetNew();
    for (const char *name : names) addToNamesetArray(textNew(name), set);
    return set;
}

TEST(Text, NewCopies) {
    EXPECT_EQ(textNew(NULL), nullptr);
    char *empty = textNew("");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty[0], '\0');
    const char source[] = "src";
    char *copy = textNew(source);
    EXPECT_STREQ(copy, "src");
    EXPECT_NE(copy, source);
    for (int size : {0, -1, INT_MIN}) EXPECT_EQ(textNewSize(size), nullptr) << size;
    char *one = textNewSize(1);
    EXPECT_NE(one, nullptr);
    free(one);
    free(copy);
    free(empty);
}

TEST(Text, EqText) {
    // Null equals nothing, not even another null.
    struct {
        const char *a, *b;
        int expected;
    } cases[] = {
        {"src", "src", 1}, {"", "", 1},      {"src", "Src", 0}, {"src", "src/", 0},
        {NULL, "src", 0},  {"src", NULL, 0}, {NULL, NULL, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(eqText(c.a, c.b), c.expected)
            << (c.a ? c.a : "NULL") << " / " << (c.b ? c.b : "NULL");
}

TEST(Text, LookupIsExactAndSkipsEmptySlots) {
    nameset *set = setOf({"src", "lib", "src"});
    // The null inserted at 0 moves the names up by one, so "src" is found at 1; its duplicate at 3
    // is not reported.
    insertElementAtNamesetArray(NULL, 0, set); /* NULL, src, lib, src */
    struct {
        const char *text;
        int index;
    } cases[] = {
        {"src", 1}, {"Src", -1}, {"lib", 2}, {"", -1}, {NULL, -1},
    };
    for (const auto &c : cases) {
        const char *name = c.text ? c.text : "NULL";
        EXPECT_EQ(inNameset(c.text, set), c.index) << name;
    }
    EXPECT_EQ(inNameset("src", NULL), -1);
    freeNameset(set, 1);
}

TEST(Text, Concat) {
    // Building the table already calls concat; the loop compares each result and frees it.
    struct {
        char *result;
        const char *expected;
    } cases[] = {
        {concat("c:", "/a"), "c:/a"},
        {concat("", ""), ""},
        {concat(NULL, "b"), "b"}, /* a missing part counts as empty */
    };
    for (const auto &c : cases) {
        EXPECT_STREQ(c.result, c.expected);
        free(c.result);
    }
}
