#include "records/Text.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <string.h>

#include "unit/recordtest.h"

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
    insertElementAtNamesetArray(NULL, 0, set); /* NULL, src, lib, src */
    struct {
        const char *text;
        int index, count;
        std::vector<int> matches;
    } cases[] = {
        {"src", 1, 2, {1, 3}}, {"Src", -1, 0, {}}, {"lib", 2, 1, {2}},
        {"", -1, 0, {}},       {NULL, -1, 0, {}},
    };
    for (const auto &c : cases) {
        const char *name = c.text ? c.text : "NULL";
        EXPECT_EQ(inNameset(c.text, set), c.index) << name;
        EXPECT_EQ(matchCountNameset(c.text, set), c.count) << name;
        intset *found = matchNameset(c.text, set);
        EXPECT_EQ(std::vector<int>(found->array, found->array + found->size), c.matches) << name;
    }
    EXPECT_EQ(inNameset("src", NULL), -1);
    EXPECT_EQ(matchCountNameset("src", NULL), 0);
    /* One module intset, emptied by each call. */
    intset *first = matchNameset("src", set);
    EXPECT_EQ(matchNameset("nothing", NULL), first);
    EXPECT_EQ(getSizeOfIntset(first), 0);
    freeNameset(set, 1);
}

TEST(Text, ConcatAndNumbers) {
    struct {
        char *result;
        const char *expected;
    } cases[] = {
        {concat("c:", "/a"), "c:/a"},
        {concat("", ""), ""},
        {concat(NULL, "b"), "b"}, /* a missing part counts as empty */
        {concat3("a", "/", "b"), "a/b"},
        {concat4("a", "b", NULL, "d"), "abd"},
        {intToString(-42), "-42"},
        {intToString(INT_MIN), "-2147483648"},
        {doubleToString(0.5), "0.5"},
        {doubleToString(1e20), "1e+20"},
        {doubleToString(-1.7976931348623157e308), "-1.79769e+308"},
    };
    for (const auto &c : cases) {
        EXPECT_STREQ(c.result, c.expected);
        free(c.result);
    }
}

TEST(Text, RepeatBuffersAreReusedPerIndex) {
    EXPECT_EQ(std::string(repeat("ab", 2)), "abab");
    EXPECT_EQ(std::string(TabOnBuffer(2, 1)), "      ");
    EXPECT_EQ(std::string(spacesOnBuffer(1, 1)), " ") << "index 1 overwritten";
    EXPECT_EQ(std::string(spacesOnBuffer(40, 1)), std::string(40, ' '));
    EXPECT_EQ(std::string(repeatOnBuffer("x", 3, 0)), "xxx") << "index 0 untouched by index 1";
    EXPECT_EQ(std::string(spacesOnBuffer(2, 1)), "  ");
    EXPECT_EQ(std::string(repeatOnBuffer("x", 2, -5)), "xx") << "negative index is buffer 0";
    EXPECT_EQ(std::string(spaces(3)), "   ");
    EXPECT_EQ(std::string(repeatOnBuffer("x", -1, 9)), "");
    EXPECT_EQ(std::string(repeatOnBuffer(NULL, 3, 9)), "");
    EXPECT_EQ(std::string(Tab(1)), "   ");
    EXPECT_EQ(std::string(TabOnBuffer(-2, 3)), "");
    EXPECT_EQ(std::string(repeatOnBuffer("", 1000, 2)), "");
    char *held = spacesOnBuffer(5, 7);
    repeat("zz", 1);
    EXPECT_STREQ(held, "     ") << "other indexes leave the buffer alone";
}

TEST(Text, Beep) {
    struct {
        int n;
        std::string expected;
    } cases[] = {{3, "\a\a\a"}, {1, "\a"}, {0, ""}, {-2, ""}};
    for (const auto &c : cases) {
        Exit e = inChild([&] { vrem_beep(c.n); });
        EXPECT_EQ(e.stderrText, c.expected) << c.n;
    }
}

/* Lengths that cannot be allocated end through the report, never in an overflowed size. */
TEST(Text, OverlongRepeatIsFatal) {
    struct {
        char *(*call)();
    } cases[] = {
        {[] { return repeatOnBuffer("ab", INT_MAX, 0); }},
        {[] { return TabOnBuffer(INT_MAX / 3 + 1, 0); }},
    };
    for (const auto &c : cases) {
        Exit e = inChild([&] { c.call(); });
        EXPECT_EQ(e.status, 1);
        EXPECT_EQ(e.stderrText, noSpace("textNewSize(size)"));
    }
}
