/* The wildcard matcher and the wildcard test. */
#include "match.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct MatchCase {
    const char *string;
    const char *pattern;
    int icase;
    int expected;
};

const MatchCase kCases[] = {
    // Documented samples
    {"abc", "a*", 0, 1},
    {"abc", "a*d", 0, 0},
    {"a/b", "a?b", 0, 1},
    {"B", "[a-c]", 1, 1},
    {"B", "[a-c]", 0, 0},
    {"-", "[-a]", 0, 1},
    {"x", "[!a-c]", 0, 1},
    {"a", "[a-]", 0, 0},
    {"*", "\\*", 0, 1},
    {"", "*", 0, 1},
    {"", "?", 0, 0},

    // Whole string against whole pattern
    {"", "", 0, 1},
    {"a", "", 0, 0},
    {"", "a", 0, 0},
    {"abc", "abc", 0, 1},
    {"abcd", "abc", 0, 0},
    {"ab", "abc", 0, 0},
    {"abc", "ab?", 0, 1},
    {"ab", "ab?", 0, 0},

    // '*' crosses '/', backtracks, and gives up once the string runs out at a star
    {"/home/me/src", "*/src", 0, 1},
    {"/home/me/src/x", "*/src", 0, 0},
    {"/home/me/srcfoo", "*/src*", 0, 1},
    {"/a/src/b/src", "*/src", 0, 1},
    {"abcbcd", "*bcd", 0, 1},
    {"src", "*src", 0, 1},
    {"rc", "*src", 0, 0},
    {"aaa", "*a", 0, 1},
    {"aaab", "*a*b", 0, 1},
    {"ab", "a*b*c", 0, 0},
    {"abc", "a**", 0, 1},
    {"a", "a*", 0, 1},
    // A star that is not last fails when the string is already used up at it
    {"a", "a**", 0, 0},
    {"", "**", 0, 0},
    {"a", "*?", 0, 1},
    {"", "*?", 0, 0},
    {"ab", "*?", 0, 1},
    {"", "*a", 0, 0},
    {"xab", "*a?", 0, 1},
    {"xa", "*a?", 0, 0},

    // Sets: members, ranges, negation with ! or ^
    {"b", "[abc]", 0, 1},
    {"d", "[abc]", 0, 0},
    {"m", "[a-z]", 0, 1},
    {"z", "[a-z]", 0, 1},
    {"a", "[a-z]", 0, 1},
    {"A", "[a-z]", 0, 0},
    {"5", "[0-9a-f]", 0, 1},
    {"e", "[0-9a-f]", 0, 1},
    {"g", "[0-9a-f]", 0, 0},
    {"b", "[!abc]", 0, 0},
    {"d", "[!abc]", 0, 1},
    {"b", "[^abc]", 0, 0},
    {"d", "[^abc]", 0, 1},
    {"", "[a]", 0, 0},
    {"", "[!a]", 0, 0},
    {"ab", "[a]", 0, 0},
    {"xaby", "x[a][b]y", 0, 1},
    // A range whose end is below its start is empty
    {"b", "[c-a]", 0, 0},
    {"c", "[c-a]", 0, 0},
    // ']' first closes an empty set: it never matches, negated it takes any character
    {"]", "[]]", 0, 0},
    {"a]", "[]a]", 0, 0},
    {"x", "[!]", 0, 1},
    {"xa]", "[!]a]", 0, 1},
    {"]", "[\\]]", 0, 1},
    // Dash: literal first (also after negation), open range at the end tests nothing
    {"-", "[-]", 0, 1},
    {"-", "[!-]", 0, 0},
    {"a", "[!-]", 0, 1},
    {"a", "[-a]", 0, 1},
    {"-", "[a-]", 0, 0},
    {"-", "[!a-]", 0, 1},
    {"a", "[!a-]", 0, 1},
    {"-", "[a\\-]", 0, 1},
    {"a", "[a\\-]", 0, 1},
    {"b", "[a\\-c]", 0, 0},
    // Two ranges chained: the middle character starts the second, the first is dropped
    {"a", "[a-b-c]", 0, 0},
    {"b", "[a-b-c]", 0, 1},
    {"c", "[a-b-c]", 0, 1},
    {"b", "[a-b-]", 0, 0},
    // Escapes inside sets, escaped range ends
    {"*", "[\\*]", 0, 1},
    {"b", "[\\a-\\c]", 0, 1},
    // A set that never closes, and one whose escape runs off the end, match nothing
    {"a", "[a", 0, 0},
    {"a", "[!b", 0, 0},
    {"a", "*[a", 0, 0},
    {"a", "[\\", 0, 0},
    {"[a", "[a", 0, 0},

    // Escapes outside sets
    {"?", "\\?", 0, 1},
    {"a", "\\?", 0, 0},
    {"[", "\\[", 0, 1},
    {"\\", "\\\\", 0, 1},
    {"a", "\\a", 0, 1},
    {"a\\", "a\\", 0, 0},
    {"a", "a\\", 0, 0},
    {"x*y", "*\\**", 0, 1},
    {"xy", "*\\**", 0, 0},

    // Case folding on both sides, for literals, escapes, sets and ranges
    {"SRC", "src", 1, 1},
    {"src", "SRC", 1, 1},
    {"SRC", "src", 0, 0},
    {"/Home/Src", "*/src", 1, 1},
    {"/Home/Src", "*/src", 0, 0},
    {"B", "\\b", 1, 1},
    {"b", "[A-C]", 1, 1},
    {"b", "[A-C]", 0, 0},
    {"B", "[!a-c]", 1, 0},
    {"Q", "[pq]", 1, 1},
    {"Xay", "x*Y", 1, 1},
    // Bytes above ASCII compare exactly
    {"\xc3\xa9", "\xc3\xa9", 1, 1},
    {"\xc3\x89", "\xc3\xa9", 1, 0},
};

TEST(DdMatch, Table) {
    for (const MatchCase &c : kCases) {
        EXPECT_EQ(dd_match(c.string, c.pattern, c.icase), c.expected)
            << "string \"" << c.string << "\" pattern \"" << c.pattern << "\" icase " << c.icase;
    }
}

// The abort result keeps patterns with several stars linear on long strings: a full
// backtracking matcher would take astronomically long here.
TEST(DdMatch, ManyStarsOnLongStringsEndQuickly) {
    std::string s(100000, 'a');
    EXPECT_EQ(dd_match(s.c_str(), "*a*a*a*a*a*a*b", 0), 0);
    EXPECT_EQ(dd_match(s.c_str(), "*A*A*A*A*A*A*b", 1), 0);
    EXPECT_EQ(dd_match(s.c_str(), "*?*?*?*?*?*?[b]", 0), 0);
    std::string t = s + "b";
    EXPECT_EQ(dd_match(t.c_str(), "*a*a*a*a*a*a*b", 0), 1);
    EXPECT_EQ(dd_match(t.c_str(), "*A*A*A*A*A*A*B", 1), 1);
    std::string u = std::string(50000, 'a') + "b" + std::string(50000, 'a') + "c";
    EXPECT_EQ(dd_match(u.c_str(), "*a*b*a*c", 0), 1);
    EXPECT_EQ(dd_match(u.c_str(), "*b*b*", 0), 0);
}

struct WildCase {
    const char *text;
    int expected;
};

TEST(DdIswild, Table) {
    const WildCase cases[] = {
        {"a\\*b", 0}, {"a*b", 1}, {"[x", 1},  {"a?", 1},    {"", 0},     {"plain/path", 0},
        {"\\?", 0},   {"\\[", 0}, {"a\\", 0}, {"\\\\*", 1}, {"\\\\", 0}, {"]", 0},
    };
    for (const WildCase &c : cases)
        EXPECT_EQ(dd_iswild(c.text), c.expected) << "text \"" << c.text << "\"";
}

}  // namespace
