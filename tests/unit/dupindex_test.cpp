// The duplicate test of the searches and the index it keeps beside big lists.
#include "data/dupindex.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "records/Text.h"
#include "records/nameset.h"

namespace {

/* The duplicate test keeps an index beside big lists; it must follow every change. */
TEST(CheckDoubleMatch, FollowsChangesOfTheList) {
    nameset *a = namesetNew(), *b = namesetNew();
    DupIndex *index = dupIndexNew();
    for (int i = 0; i < 200; i++)
        addToNamesetArray(textNew(("/d/Dir" + std::to_string(i)).c_str()), a);
    EXPECT_EQ(check_double_match_indexed("/D/dir7", a, index), 1);
    EXPECT_EQ(check_double_match_indexed("/d/dir200", a, index), 0);
    EXPECT_EQ(check_double_match_indexed("/d/dir7", b, index), 0);
    EXPECT_EQ(check_double_match_indexed(nullptr, a, index), 0);
    EXPECT_EQ(check_double_match_indexed("/d/dir7", nullptr, index), 0);
    // Appended since the last call.
    addToNamesetArray(textNew("/d/DIR200"), a);
    EXPECT_EQ(check_double_match_indexed("/d/dir200", a, index), 1);
    // Removed: the list shrank.
    removeElementAtNamesetArray(7, a, 1);
    EXPECT_EQ(check_double_match_indexed("/d/dir7", a, index), 0);
    EXPECT_EQ(check_double_match_indexed("/d/dir8", a, index), 1);
    // Replaced at the end, same size.
    free(elementAtNamesetArray(getSizeOfNamesetArray(a) - 1, a));
    putElementAtNamesetArray(textNew("/new"), getSizeOfNamesetArray(a) - 1, a);
    EXPECT_EQ(check_double_match_indexed("/d/dir200", a, index), 0);
    EXPECT_EQ(check_double_match_indexed("/NEW", a, index), 1);
    // Another list, then back.
    for (int i = 0; i < 50; i++) addToNamesetArray(textNew(("/b" + std::to_string(i)).c_str()), b);
    EXPECT_EQ(check_double_match_indexed("/B49", b, index), 1);
    EXPECT_EQ(check_double_match_indexed("/b49", a, index), 0);
    EXPECT_EQ(check_double_match_indexed("/d/dir199", a, index), 1);
    // Emptied and refilled with other entries.
    for (int i = 0; i < 50; i++) removeElementAtNamesetArray(0, b, 1);
    for (int i = 0; i < 60; i++) addToNamesetArray(textNew(("/c" + std::to_string(i)).c_str()), b);
    EXPECT_EQ(check_double_match_indexed("/b1", b, index), 0);
    EXPECT_EQ(check_double_match_indexed("/C59", b, index), 1);
    freeNameset(a, 1);
    freeNameset(b, 1);
    freeDupIndex(index);
}

}  // namespace
