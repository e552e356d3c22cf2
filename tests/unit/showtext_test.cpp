/* Display width, cuts and the visible form of names, in a UTF-8 locale and in C. */
#include "base/showtext.h"

#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "ctypelocale.h"

namespace {

using zubtest::CtypeLocale;

std::string escaped(const std::string &text) {
    char out[256];
    size_t n = showtext_escape(out, sizeof out, text.data(), text.size());
    EXPECT_LT(n, sizeof out);
    return out;
}

std::string stdioForm(const std::string &text) {
    char out[256];
    size_t n = showtext_stdio(out, sizeof out, text.data(), text.size());
    EXPECT_LT(n, sizeof out);
    return out;
}

struct ShowCase {
    const char *text;
    int utf8Columns;
    const char *utf8Shown;
};

const ShowCase kShowCases[] = {
    // Printable text: ASCII, accented, wide CJK, a combining mark
    {"src", 3, "src"},
    {"", 0, ""},
    {"M\xc3\xbcsik", 5, "M\xc3\xbcsik"},
    {"caf\xc3\xa9", 4, "caf\xc3\xa9"},
    {"\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e", 6, "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e"},
    {"e\xcc\x81", 1, "e\xcc\x81"},
    {"a\\b", 3, "a\\b"},
    // Control characters: C0, DEL and the C1 character NEL, escaped byte by byte
    {"a\033[31m", 9, "a\\033[31m"},
    {"tab\there", 11, "tab\\011here"},
    {"\x7f", 4, "\\177"},
    {"\xc2\x85", 8, "\\302\\205"},
    // Bytes that are not UTF-8: stray, cut off, overlong, surrogate; the rest stays intact
    {"a\x80"
     "b",
     6, "a\\200b"},
    {"x\xc3", 5, "x\\303"},
    {"\xc3(", 5, "\\303("},
    {"\xc0\xaf", 8, "\\300\\257"},
    {"\xed\xa0\x80z", 13, "\\355\\240\\200z"},
    {"\xff\xe6\x97\xa5", 6, "\\377\xe6\x97\xa5"},
};

TEST(ShowText, WidthAndVisibleFormInUtf8) {
    CtypeLocale utf8("en_US.UTF-8");
    if (!utf8.ok()) GTEST_SKIP() << "no en_US.UTF-8 locale";
    for (const ShowCase &c : kShowCases) {
        std::string text = c.text;
        EXPECT_EQ(showtext_columns(c.text), c.utf8Columns) << text;
        EXPECT_EQ(escaped(text), c.utf8Shown) << text;
        /* The visible form takes exactly the columns counted for the name. */
        std::string shown = escaped(text);
        EXPECT_EQ(showtext_columns(shown.c_str()), c.utf8Columns) << text;
    }
}

TEST(ShowText, CLocaleIsOneColumnPerByteUnchanged) {
    CtypeLocale c("C");
    ASSERT_TRUE(c.ok());
    for (const ShowCase &sc : kShowCases) {
        std::string text = sc.text;
        EXPECT_EQ(showtext_columns(sc.text), (int)text.size()) << text;
        EXPECT_EQ(escaped(text), text);
    }
    int used = -1;
    /* Byte-wise, as before: a cut may fall inside a character. */
    EXPECT_EQ(showtext_cut("\xe6\x97\xa5\xe6\x9c\xac", 6, 4, &used), 4u);
    EXPECT_EQ(used, 4);
    EXPECT_EQ(showtext_columns(nullptr), 0);
}

// Written without curses, no control byte may reach the terminal in any locale; in a
// multibyte locale that form is the one the screens show.
TEST(ShowText, StdioFormEscapesControlBytesInEveryLocale) {
    {
        CtypeLocale utf8("en_US.UTF-8");
        if (utf8.ok()) {
            for (const ShowCase &c : kShowCases)
                EXPECT_EQ(stdioForm(c.text), c.utf8Shown) << c.text;
        }
    }
    CtypeLocale c("C");
    ASSERT_TRUE(c.ok());
    const struct {
        std::string text, shown;
    } cases[] = {
        // C0, DEL and NUL inside a length
        {"a\033]0;owned\007", "a\\033]0;owned\\007"},
        {"a\033[2J\r\n", "a\\033[2J\\015\\012"},
        {"\x7f", "\\177"},
        {std::string("a\0b", 3), "a\\000b"},
        // C1 bytes, which an 8-bit terminal obeys (0x9b is CSI), alone or inside UTF-8
        {"x\x9b"
         "2J",
         "x\\2332J"},
        {"\x80\x9f", "\\200\\237"},
        {"\xc2\x85", "\xc2\\205"},
        // The other bytes as they are: printable ASCII, a backslash, Latin-1, UTF-8 letters
        {"M\xc3\xbcsik a\\b", "M\xc3\xbcsik a\\b"},
        {"\xa0\xe9\xff", "\xa0\xe9\xff"},
    };
    for (const auto &sc : cases) EXPECT_EQ(stdioForm(sc.text), sc.shown) << sc.text;
    /* The screens' form in the C locale stays byte for byte. */
    EXPECT_EQ(escaped("a\033b"), "a\033b");
}

TEST(ShowText, NulInsideALengthIsAControlByte) {
    CtypeLocale utf8("en_US.UTF-8");
    if (!utf8.ok()) GTEST_SKIP() << "no en_US.UTF-8 locale";
    EXPECT_EQ(showtext_width("a\0b", 3), 6);
    EXPECT_EQ(escaped(std::string("a\0b", 3)), "a\\000b");
}

struct CutCase {
    const char *text;
    int columns;
    size_t bytes;
    int used;
};

TEST(ShowText, CutNeverSplitsACharacterOrAnEscape) {
    CtypeLocale utf8("en_US.UTF-8");
    if (!utf8.ok()) GTEST_SKIP() << "no en_US.UTF-8 locale";
    const char *cjk = "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e";
    const CutCase cases[] = {
        // Wide characters: an odd width leaves a column unused
        {cjk, 1, 0, 0},
        {cjk, 3, 3, 2},
        {cjk, 4, 6, 4},
        {cjk, 6, 9, 6},
        {cjk, 99, 9, 6},
        // Two-byte characters, and a combining mark kept with its base
        {"M\xc3\xbcsik", 2, 3, 2},
        {"e\xcc\x81x", 1, 3, 1},
        {"\xcc\x81x", 0, 2, 0},
        // An escape is whole or absent
        {"a\x80"
         "b",
         2, 1, 1},
        {"a\x80"
         "b",
         5, 2, 5},
        {"a\033", 4, 1, 1},
        // Plain ASCII and degenerate widths
        {"abc", 0, 0, 0},
        {"abc", -3, 0, 0},
        {"abc", 2, 2, 2},
        {"abc", 10, 3, 3},
    };
    for (const CutCase &c : cases) {
        int used = -1;
        EXPECT_EQ(showtext_cut(c.text, strlen(c.text), c.columns, &used), c.bytes)
            << c.text << " in " << c.columns;
        EXPECT_EQ(used, c.used) << c.text << " in " << c.columns;
    }
    EXPECT_EQ(showtext_cut(cjk, strlen(cjk), 4, nullptr), 6u);
}

TEST(ShowText, EscapeIntoASmallBufferStopsAtAWholeUnit) {
    CtypeLocale utf8("en_US.UTF-8");
    if (!utf8.ok()) GTEST_SKIP() << "no en_US.UTF-8 locale";
    char out[6];
    EXPECT_EQ(showtext_escape(out, sizeof out,
                              "a\x80"
                              "b",
                              3),
              6u);
    EXPECT_STREQ(out, "a\\200");
    EXPECT_EQ(showtext_escape(out, 4,
                              "a\x80"
                              "b",
                              3),
              6u);
    EXPECT_STREQ(out, "a");
    /* A later unit that would fit is not written after one that did not. */
    EXPECT_EQ(showtext_escape(out, 5,
                              "\xe6\x97\xa5"
                              "ab",
                              5),
              5u);
    EXPECT_STREQ(out,
                 "\xe6\x97\xa5"
                 "a");
    EXPECT_EQ(showtext_escape(out, 0, "abc", 3), 3u);
}

struct WindowCase {
    const char *text;
    int skip, columns;
    size_t start, bytes;
    int pad, used;
};

// A view scrolled sideways: what is left out at either edge is whole characters or escapes,
// and what follows a wide character cut on the left keeps its column behind blanks.
TEST(ShowText, WindowScrolledSideways) {
    CtypeLocale utf8("en_US.UTF-8");
    if (!utf8.ok()) GTEST_SKIP() << "no en_US.UTF-8 locale";
    const char *cjk = "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e";  // 6 columns, 3 bytes each
    const WindowCase cases[] = {
        // Unscrolled, the window is the cut
        {cjk, 0, 5, 0, 6, 0, 4},
        {"abc", 0, 9, 0, 3, 0, 3},
        // A wide character cut by the left edge becomes a blank
        {cjk, 1, 9, 3, 6, 1, 5},
        {cjk, 2, 9, 3, 6, 0, 4},
        {cjk, 3, 2, 6, 0, 1, 1},
        // An escape cut by the left edge becomes blanks; one cut by the right is left out
        {"a\x80"
         "bc",
         2, 9, 2, 2, 3, 5},
        {"a\x80"
         "bc",
         0, 3, 0, 1, 0, 1},
        // Combining marks go with the character scrolled out
        {"e\xcc\x81xy", 1, 9, 3, 2, 0, 2},
        // Scrolled past the end, or no room
        {"abc", 3, 9, 3, 0, 0, 0},
        {"abc", 7, 9, 3, 0, 0, 0},
        {"abc", 0, 0, 0, 0, 0, 0},
        {"abc", 1, -2, 1, 0, 0, 0},
        {cjk, 1, 0, 3, 0, 0, 0},
    };
    for (const WindowCase &c : cases) {
        size_t start = 99;
        int pad = -1, used = -1;
        EXPECT_EQ(showtext_window(c.text, strlen(c.text), c.skip, c.columns, &start, &pad, &used),
                  c.bytes)
            << c.text << " skip " << c.skip << " in " << c.columns;
        EXPECT_EQ(start, c.start) << c.text << " skip " << c.skip;
        EXPECT_EQ(pad, c.pad) << c.text << " skip " << c.skip;
        EXPECT_EQ(used, c.used) << c.text << " skip " << c.skip;
    }
}

TEST(ShowText, WindowInTheCLocaleIsBytes) {
    CtypeLocale c("C");
    ASSERT_TRUE(c.ok());
    size_t start;
    int pad, used;
    EXPECT_EQ(showtext_window("\xe6\x97\xa5xy", 5, 1, 3, &start, &pad, &used), 3u);
    EXPECT_EQ(start, 1u);
    EXPECT_EQ(pad, 0);
    EXPECT_EQ(used, 3);
}

/* Where a Backspace cuts an edited field: before the last character, or before the last
 * byte when that is no whole character. */
TEST(ShowText, LastUnitIsTheLastCharacterOrStrayByte) {
    const struct {
        std::string text;
        size_t utf8Start;
    } cases[] = {
        {"", 0},          {"src", 2}, {"caf\xc3\xa9", 3}, {"\xe6\x97\xa5\xe6\x9c\xac", 3},
        {"e\xcc\x81", 1},  // a combining mark is a character of its own
        {"x\xc3", 1},      // a character not yet complete
        {"a\x80\x80", 2},  // stray bytes go one at a time
        {"a\033", 1},
    };
    CtypeLocale utf8("en_US.UTF-8");
    if (!utf8.ok()) GTEST_SKIP() << "no en_US.UTF-8 locale";
    for (const auto &c : cases)
        EXPECT_EQ(showtext_last_unit(c.text.data(), c.text.size()), c.utf8Start) << c.text;
    CtypeLocale cLocale("C");
    ASSERT_TRUE(cLocale.ok());
    for (const auto &c : cases)
        EXPECT_EQ(showtext_last_unit(c.text.data(), c.text.size()),
                  c.text.empty() ? 0 : c.text.size() - 1)
            << c.text;
}

}  // namespace
