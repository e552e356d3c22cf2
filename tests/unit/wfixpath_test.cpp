/* Path normalisation into the internal form. */
#include "base/wfixpath.h"

#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "core/common.h"

namespace {

/* Runs zub_fixpath on a copy in a buffer of size bytes, with guard bytes after it. */
std::string fixed(const std::string &input, int size = DD_MAXPATH) {
    EXPECT_LT(input.size(), (size_t)size) << "input does not fit";
    std::vector<char> buffer((size_t)size + 16, '#');
    memcpy(buffer.data(), input.c_str(), input.size() + 1);
    zub_fixpath(buffer.data(), size);
    for (size_t i = (size_t)size; i < buffer.size(); i++)
        EXPECT_EQ(buffer[i], '#') << "written past " << size << " bytes for \"" << input << "\"";
    EXPECT_LT(strlen(buffer.data()), (size_t)size);
    return buffer.data();
}

struct FixCase {
    const char *input;
    const char *expected;
};

TEST(ZubFixpath, Table) {
    const FixCase cases[] = {
        // Documented examples
        {"C:\\Users\\Me\\", "c:/Users/Me"},
        {"a//b/./c/", "a/b/c"},
        {"C:foo", "c:/foo"},
        {"c:", "c:/"},
        {"", "/"},
        {"./x", "./x"},
        {"../x/..", "../x/.."},
        {"\\\\server\\share", "/server/share"},
        {"C:.", "C:."},
        // A lone dot stays exactly as it is
        {".", "."},
        {"c:.", "c:."},
        // Drive forms
        {"C:", "c:/"},
        {"C:\\", "c:/"},
        {"c:/src/", "c:/src"},
        {"Z:/A/B", "z:/A/B"},
        {"1:/x", "1:/x"},
        // Slashes, dots and trailing separators
        {"/", "/"},
        {"//", "/"},
        {"a/b/", "a/b"},
        {"/a/./b/.", "/a/b"},
        {"x/../y", "x/../y"},
        {".//x", "./x"},
        {"./", "./"},
        {"a/.", "a"},
        {"a\\b/c\\", "a/b/c"},
        {".profile/.x/..y", ".profile/.x/..y"},
        {"a/...", "a/..."},
        // Absolute paths, which the common case leaves alone only when already normal
        {"/home/me/src", "/home/me/src"},
        {"/a/", "/a"},
        {"/a//b", "/a/b"},
        {"/a\\b", "/a/b"},
        {"/.", "/"},
        {"/./a", "/a"},
        {"/a/.", "/a"},
        {"/.x/..", "/.x/.."},
        {"/a b/c", "/a b/c"},
    };
    for (const FixCase &c : cases) EXPECT_EQ(fixed(c.input), c.expected) << c.input;
}

TEST(ZubFixpath, NullIsIgnored) { zub_fixpath(nullptr, DD_MAXPATH); }

// A drive without a slash after it grows the path by one: results that no longer fit
// are cut at size - 1 characters, inside a component too, and never end in a separator
// the cut left behind.
TEST(ZubFixpath, OverlongResultsAreCutWithinTheBuffer) {
    const struct {
        const char *input;
        int size;
        const char *expected;
    } cases[] = {
        {"C:foo", 6, "c:/fo"}, {"C:foo", 7, "c:/foo"},
        {"C:a/b", 6, "c:/a"},  {"c:a//b", 7, "c:/a/b"},
        {"c:", 3, "c:"},       {"", 1, ""},
        {"", 2, "/"},          {"a/b", 4, "a/b"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(fixed(c.input, c.size), c.expected) << c.input << " in " << c.size;

    // A full-size path that grows by the slash after a drive.
    std::string longest = "C:" + std::string(DD_MAXPATH - 3, 'x');
    std::string result = fixed(longest);
    EXPECT_EQ(result.size(), (size_t)DD_MAXPATH - 1);
    EXPECT_EQ(result.substr(0, 4), "c:/x");
}

// Above the program's buffer size the work buffer is allocated; the result is the same.
TEST(ZubFixpath, LargeBuffers) {
    std::string deep;
    for (int i = 0; i < 400; i++) deep += "\\dir" + std::to_string(i) + "\\.";
    std::string expected;
    for (int i = 0; i < 400; i++) expected += "/dir" + std::to_string(i);
    EXPECT_EQ(fixed(deep, 8192), expected);
}

}  // namespace
