#include "core/alloc.h"

#include <gtest/gtest.h>
#include <stdint.h>
#include <string.h>

#include <string>

#include "unit/recordtest.h"

// The sanitizer's allocator aborts on an impossible size unless told to answer NULL, and NULL
// is what the helpers must turn into the report.
extern "C" const char *__asan_default_options() { return "allocator_may_return_null=1"; }

/* stderr without the lines the sanitizer adds to it ("==PID==WARNING: ... failed to allocate"). */
static std::string withoutSanitizerLines(const std::string &text) {
    std::string kept;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        if (text.compare(start, 2, "==") != 0) kept.append(text, start, end - start);
        start = end;
    }
    return kept;
}

TEST(Alloc, MallocErrorReportsAndExitsOne) {
    Exit e = inChild([] { malloc_error("namesetNew()"); });
    EXPECT_EQ(e.status, 1);
    EXPECT_EQ(e.stderrText, noSpace("namesetNew()"));
}

/* A request the heap cannot meet, or whose size overflows, ends through the one report naming
 * the caller, never with NULL handed back. */
TEST(Alloc, ImpossibleRequestsEndTheRun) {
    static char held[] = "kept";
    struct {
        const char *label;
        void (*call)();
    } cases[] = {
        {"malloc", [] { xmalloc(SIZE_MAX - 8, "huge"); }},
        {"calloc overflow", [] { xcalloc(SIZE_MAX / 2, 4, "huge"); }},
        {"realloc", [] { xrealloc(xmalloc(8, "small"), SIZE_MAX - 8, "huge"); }},
        {"reallocarray overflow", [] { xreallocarray(NULL, SIZE_MAX / 2, 4, "huge"); }},
        {"strdup then realloc", [] { xrealloc(xstrdup(held, "small"), SIZE_MAX - 8, "huge"); }},
    };
    for (const auto &c : cases) {
        Exit e = inChild([&] { c.call(); });
        EXPECT_EQ(e.status, 1) << c.label;
        EXPECT_EQ(withoutSanitizerLines(e.stderrText), noSpace("huge")) << c.label;
    }
}

/* Zero-sized requests give a block free() takes, not the NULL the C library may answer. */
TEST(Alloc, ZeroSizesGiveABlock) {
    void *blocks[] = {xmalloc(0, "z"), xcalloc(0, 8, "z"), xcalloc(8, 0, "z"),
                      xrealloc(NULL, 0, "z"), xreallocarray(NULL, 0, 8, "z")};
    for (void *b : blocks) {
        EXPECT_NE(b, nullptr);
        free(b);
    }
    void *grown = xrealloc(xmalloc(4, "z"), 0, "z");
    EXPECT_NE(grown, nullptr);
    free(grown);
}

TEST(Alloc, CopiesAndResizesKeepContents) {
    char *copy = xstrdup("a name\twith a tab", "t");
    EXPECT_STREQ(copy, "a name\twith a tab");
    copy = (char *)xreallocarray(copy, 1000, 1, "t");
    EXPECT_STREQ(copy, "a name\twith a tab") << "resizing keeps the bytes";
    free(copy);

    char *empty = xstrdup("", "t");
    EXPECT_STREQ(empty, "");
    free(empty);

    unsigned char *cleared = (unsigned char *)xcalloc(64, 4, "t");
    for (int i = 0; i < 256; i++) ASSERT_EQ(cleared[i], 0) << i;
    free(cleared);
}
