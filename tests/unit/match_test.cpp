/* The wildcard matcher and the wildcard test. */
#include "base/match.h"

#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "ctypelocale.h"

namespace {

using zubtest::CtypeLocale;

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

const MatchCase kUtf8Cases[] = {
    // Folding beyond ASCII, on both sides
    {"M\xc3\xbcsik", "M\xc3\x9cSIK", 1, 1},
    {"M\xc3\x9cSIK", "m\xc3\xbcsik", 1, 1},
    {"M\xc3\xbcsik", "M\xc3\x9cSIK", 0, 0},
    {"\xc3\xa9t\xc3\xa9", "\xc3\x89T\xc3\x89", 1, 1},
    {"/home/\xc3\x89t\xc3\xa9", "*/\xc3\xa9t*", 1, 1},
    {"\xd0\x9c\xd0\xb8\xd1\x80", "\xd0\xbc\xd0\x98\xd0\xa0", 1, 1},
    // Characters beyond ASCII that lower-case to ASCII letters
    {"\xc4\xb0stanbul", "istanbul", 1, 1},
    {"\xe2\x84\xaa"
     "elvin",
     "K*", 1, 1},
    {"\xe2\x84\xaa"
     "elvin",
     "kelvin", 0, 0},
    // ASCII letters fold as A-Z to a-z only: no dotless i
    {"I", "\xc4\xb1", 1, 0},
    // '?' takes one character, whatever its length
    {"\xc3\xbc", "?", 0, 1},
    {"\xe6\x97\xa5\xe6\x9c\xac", "??", 0, 1},
    {"\xe6\x97\xa5\xe6\x9c\xac", "?", 0, 0},
    {"\xe6\x97\xa5\xe6\x9c\xac", "???", 0, 0},
    {"a\xf0\x9f\x98\x80"
     "b",
     "a?b", 0, 1},
    {"M\xc3\xbcsik", "m?sik", 1, 1},
    {"M\xc3\xbcsik", "*?sik", 0, 1},
    // Sets: multibyte members, ranges in character order, negation, escapes, folding
    {"\xc3\xbc", "[\xc3\xa4\xc3\xb6\xc3\xbc]", 0, 1},
    {"\xc3\x9c", "[\xc3\xa4\xc3\xb6\xc3\xbc]", 1, 1},
    {"\xc3\x9c", "[\xc3\xa4\xc3\xb6\xc3\xbc]", 0, 0},
    {"\xc3\xb6", "[!\xc3\xa4\xc3\xb6\xc3\xbc]", 0, 0},
    {"x", "[!\xc3\xa4\xc3\xb6\xc3\xbc]", 0, 1},
    {"\xc3\xbc", "[!a]", 0, 1},
    {"\xe6\x9c\xac", "[\xe4\xb8\x80-\xe9\xbe\xa5]", 0, 1},
    {"a", "[\xe4\xb8\x80-\xe9\xbe\xa5]", 0, 0},
    {"\xc3\xa9", "[a-z]", 0, 0},
    {"\xc3\xa9", "[\\\xc3\xa9]", 0, 1},
    {"\xc3\xa9x", "[\xc3\xa9-]x", 0, 0},
    {"\xc3\xa9", "[\xc3\xa9", 0, 0},
    // A byte that is not UTF-8 is a character of its own, equal only to itself
    {"a\x80"
     "b",
     "a?b", 0, 1},
    {"a\x80"
     "b",
     "A\x80"
     "B",
     1, 1},
    {"a\x80"
     "b",
     "a\x81"
     "b",
     1, 0},
    {"\xc3", "?", 0, 1},
    {"\xff\xfe", "??", 0, 1},
    {"\xc3\xbc", "\xc3?", 0, 0},
    {"x\xff", "*\xff", 0, 1},
    {"\x80", "[\x80]", 0, 1},
    {"\x80", "[\x81]", 0, 0},
    // Stars over multibyte text
    {"M\xc3\xbcsik/\xe6\x97\xa5\xe6\x9c\xac", "*\xe6\x97\xa5*", 0, 1},
    {"\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e", "*\xe8\xaa\x9e", 0, 1},
    {"\xe6\x97\xa5\xe6\x9c\xac", "*\xe8\xaa\x9e", 0, 0},
};

TEST(DdMatch, Utf8Table) {
    CtypeLocale utf8("en_US.UTF-8");
    if (!utf8.ok()) GTEST_SKIP() << "no en_US.UTF-8 locale";
    for (const MatchCase &c : kUtf8Cases) {
        EXPECT_EQ(dd_match(c.string, c.pattern, c.icase), c.expected)
            << "string \"" << c.string << "\" pattern \"" << c.pattern << "\" icase " << c.icase;
    }
}

// The character matcher keeps every rule of the byte matcher: each ASCII row of the main
// table, behind a leading two-byte character that sends it there, gives the same result.
TEST(DdMatch, CharacterMatcherKeepsTheRulesOfTheByteMatcher) {
    CtypeLocale utf8("en_US.UTF-8");
    if (!utf8.ok()) GTEST_SKIP() << "no en_US.UTF-8 locale";
    auto ascii = [](const char *t) {
        for (; *t; t++)
            if ((unsigned char)*t >= 0x80) return false;
        return true;
    };
    for (const MatchCase &c : kCases) {
        if (!ascii(c.string) || !ascii(c.pattern)) continue;
        std::string string = std::string("\xc3\xa9") + c.string;
        std::string pattern = std::string("\xc3\xa9") + c.pattern;
        EXPECT_EQ(dd_match(string.c_str(), pattern.c_str(), c.icase), c.expected)
            << "string \"" << c.string << "\" pattern \"" << c.pattern << "\" icase " << c.icase;
    }
    std::string s(60000, 'a');
    s = "\xc3\xa9" + s;
    EXPECT_EQ(dd_match(s.c_str(), "*a*a*a*a*a*a*b", 0), 0);
    EXPECT_EQ(dd_match(s.c_str(), "*\xc3\x89*A*A*A*A*A*", 1), 1);
}

// In the C locale bytes above ASCII are single characters, compared exactly.
TEST(DdMatch, CLocaleIsByteWise) {
    CtypeLocale c("C");
    ASSERT_TRUE(c.ok());
    EXPECT_EQ(dd_match("M\xc3\xbcsik", "M\xc3\x9cSIK", 1), 0);
    EXPECT_EQ(dd_match("\xc3\xbc", "?", 0), 0);
    EXPECT_EQ(dd_match("\xc3\xbc", "??", 0), 1);
    EXPECT_EQ(dd_match("\xc3\xbc", "\xc3?", 0), 1);
    EXPECT_EQ(dd_match("\xc4\xb0stanbul", "istanbul", 1), 0);
    EXPECT_EQ(dd_fold_equal("M\xc3\xbcsik", "M\xc3\x9cSIK"), 0);
    EXPECT_EQ(dd_fold_equal("SRC", "src"), 1);
    EXPECT_EQ(dd_fold_beyond_ascii("M\xc3\xbcsik"), 0);
}

struct FoldCase {
    const char *a;
    const char *b;
    int equal;
};

// The duplicate test folds as the matcher does, and the folded text hashes alike.
TEST(DdFold, EqualTextsFoldToTheSameBytesInUtf8) {
    CtypeLocale utf8("en_US.UTF-8");
    if (!utf8.ok()) GTEST_SKIP() << "no en_US.UTF-8 locale";
    const FoldCase cases[] = {
        {"/x/M\xc3\xbcsik", "/X/M\xc3\x9cSIK", 1},
        {"\xc3\xa9t\xc3\xa9", "\xc3\x89T\xc3\x89", 1},
        {"\xc4\xb0x", "ix", 1},
        {"\xc8\xba", "\xe2\xb1\xa5", 1}, /* the lower case is a byte longer */
        {"a\x80", "A\x80", 1},
        {"", "", 1},
        {"a\x80", "a\x81", 0},
        {"M\xc3\xbcsik", "M\xc3\xbcsi", 0},
        {"\xc3\xa9", "e", 0},
        {"\xc3\xa9", "", 0},
        {"\xc3", "\xc3\xa9", 0},
    };
    for (const FoldCase &c : cases) {
        EXPECT_EQ(dd_fold_equal(c.a, c.b), c.equal) << c.a << " / " << c.b;
        EXPECT_EQ(dd_fold_equal(c.b, c.a), c.equal) << c.b << " / " << c.a;
        char fa[64], fb[64];
        ASSERT_LT(dd_fold_text(fa, sizeof fa, c.a), sizeof fa);
        ASSERT_LT(dd_fold_text(fb, sizeof fb, c.b), sizeof fb);
        EXPECT_EQ(strcmp(fa, fb) == 0, c.equal == 1) << c.a << " / " << c.b;
    }
    char small[4];
    EXPECT_EQ(dd_fold_text(small, sizeof small, "ABCDEF"), 6u);
    EXPECT_STREQ(small, "");
    EXPECT_EQ(dd_fold_beyond_ascii("src"), 0);
    EXPECT_EQ(dd_fold_beyond_ascii("\xc3\xa9"), 1);
}

struct PrefixCase {
    const char *pattern;
    int icase;
    size_t c, utf8;
};

// The search rejects lines by this prefix alone, so it must never cover a byte where a
// matching name can differ.
TEST(DdFixedPrefix, StopsWhereANameCanDiffer) {
    const PrefixCase cases[] = {
        {"src*", 1, 3, 3},
        {"s?c*", 0, 3, 1}, /* '?' may take several bytes */
        {"a[b]*", 0, 1, 1},
        {"a\\*", 0, 1, 1},
        {"srcik*", 1, 5, 3}, /* U+0130 and U+212A fold to i and k */
        {"SRCIK*", 1, 5, 3},
        {"srcik*", 0, 5, 5},
        {"M\xc3\xbcs*", 0, 4, 4},
        {"M\xc3\xbcs*", 1, 4, 1}, /* folding beyond ASCII changes bytes */
        {"a\xc3*", 0, 2, 1},      /* not a character */
        {"", 0, 0, 0},
    };
    {
        CtypeLocale c("C");
        for (const PrefixCase &pc : cases)
            EXPECT_EQ(dd_fixed_prefix(pc.pattern, pc.icase), pc.c) << pc.pattern;
    }
    CtypeLocale utf8("en_US.UTF-8");
    if (!utf8.ok()) GTEST_SKIP() << "no en_US.UTF-8 locale";
    for (const PrefixCase &pc : cases)
        EXPECT_EQ(dd_fixed_prefix(pc.pattern, pc.icase), pc.utf8) << pc.pattern;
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

/* The run test the chooser's filter and the looser search share. */
TEST(DdHoldsRun, Table) {
    struct {
        const char *text;
        const char *run;
        bool holds;
    } cases[] = {
        {"/home/Src", "src", true},    // upper-case first letter, at the very end
        {"/home/sRC", "src", true},    // other letters in upper case
        {"/home/sr", "src", false},    // the text ends where the run would go on
        {"/a/s/sx/src", "src", true},  // earlier candidates of both cases fail first
        {"/a/S/Sx/sr", "src", false},
        {"/x_9/y", "_9/", true},         // a first character without case
        {"/\xc3\x84/src", "src", true},  // bytes beyond ASCII before it
        {"abc", "", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(dd_holds_run(c.text, c.run, strlen(c.run)) != 0, c.holds)
            << c.text << " " << c.run;
}
