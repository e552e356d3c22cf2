/* The code-set name taken from the character-type locale. */
#include "base/langinfo.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <string>

namespace {

/* Sets LC_CTYPE for one test and puts the previous one back. */
class CtypeLocale : public ::testing::Test {
   protected:
    std::string saved;
    void SetUp() override { saved = setlocale(LC_CTYPE, nullptr); }
    void TearDown() override { setlocale(LC_CTYPE, saved.c_str()); }
};

TEST_F(CtypeLocale, NameWithoutDotIsAscii) {
    ASSERT_NE(setlocale(LC_CTYPE, "C"), nullptr);
    EXPECT_STREQ(zub::nl_langinfo(CODESET), "US-ASCII");
    ASSERT_NE(setlocale(LC_CTYPE, "POSIX"), nullptr);
    EXPECT_STREQ(zub::nl_langinfo(CODESET), "US-ASCII");
}

TEST_F(CtypeLocale, TextAfterTheLastDot) {
    if (!setlocale(LC_CTYPE, "C.UTF-8")) GTEST_SKIP() << "no C.UTF-8 locale";
    EXPECT_STREQ(zub::nl_langinfo(CODESET), "UTF-8");
    // The answer follows the locale from call to call.
    ASSERT_NE(setlocale(LC_CTYPE, "C"), nullptr);
    EXPECT_STREQ(zub::nl_langinfo(CODESET), "US-ASCII");
}

TEST_F(CtypeLocale, OtherItemsAreAscii) {
    if (!setlocale(LC_CTYPE, "C.UTF-8")) GTEST_SKIP() << "no C.UTF-8 locale";
    EXPECT_STREQ(zub::nl_langinfo(D_FMT), "US-ASCII");
    EXPECT_STREQ(zub::nl_langinfo(RADIXCHAR), "US-ASCII");
}

}  // namespace
