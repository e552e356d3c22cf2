/* The line reader of the small data files and its report of a line too long. */
#include "data/textline.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

TEST(Textline, GetlineKeepsTheRestOfALongLine) {
    struct Case {
        std::string input;
        int size;
        std::vector<std::string> lines; /* the results of successive calls up to the end */
        int messages;
    };
    const Case cases[] = {
        {"ab\r\ncd", 10, {"ab", "cd"}, 0},
        {"\n\r\n", 10, {"", "", ""}, 0},
        // A line that just fills the buffer is whole, carriage returns before its end too.
        {"abc\n", 4, {"abc", ""}, 0},
        {"ab\r\r\rc\r\n", 4, {"abc", ""}, 0},
        {"abc", 4, {"abc"}, 0},
        // Longer: the message, and the rest comes next.
        {"abcde\nf\n", 4, {"abc", "de", "f", ""}, 1},
        {"abcdefg", 4, {"abc", "def", "g"}, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.input);
        FILE *file = fmemopen((void *)c.input.data(), c.input.size(), "r");
        ASSERT_NE(file, nullptr);
        std::vector<std::string> got;
        std::vector<char> buffer(c.size, 'x');
        testing::internal::CaptureStderr();
        while (!feof(file)) {
            int n = zub_getline(buffer.data(), c.size, file);
            EXPECT_EQ((size_t)n, strlen(buffer.data()));
            got.push_back(buffer.data());
        }
        std::string err = testing::internal::GetCapturedStderr();
        fclose(file);
        EXPECT_EQ(got, c.lines);
        std::string msg = "Zub: error: line too long in zub_getline() ( > " +
                          std::to_string(c.size - 1) + "). Fix: increase DD_MAXPATH.\n";
        std::string want;
        for (int i = 0; i < c.messages; i++) want += msg;
        EXPECT_EQ(err, want);
    }
}

}  // namespace
