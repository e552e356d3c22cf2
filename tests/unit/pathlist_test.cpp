// Bans and excludes cover a directory and what lies below it; filters let matches through.
#include "data/pathlist.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "namesets.h"
#include "records/nameset.h"

namespace {

using zubtest::setOf;

using Strings = std::vector<std::string>;

TEST(PathInNameset, FirstPatternCoveringThePathOrAParent) {
    const std::string longBan = "/" + std::string(1100, 'l');
    const struct {
        const char *path;
        Strings patterns;
        int expected;
    } cases[] = {
        {"/x", {"/x"}, 0},
        {"/x/src", {"/y", "/x"}, 1},
        {"/xy", {"/x"}, -1},
        {"/X/Src", {"/x/src"}, 0},
        {"/a/b/c", {"/a/*/c", "/a"}, 0},
        {"/a/b/c", {"/?"}, 0},
        {"/a", {}, -1},
    };
    for (const auto &c : cases) {
        nameset *set = setOf(c.patterns);
        EXPECT_EQ(pathInNameset(c.path, set), c.expected) << c.path;
        freeNameset(set, 1);
    }
    nameset *set = setOf({longBan});
    // The pattern alone has 1101 characters, so a short fixed buffer for paths would fail here.
    EXPECT_EQ(pathInNameset((longBan + "/sub").c_str(), set), 0);
    EXPECT_EQ(pathInNameset(nullptr, set), -1);
    EXPECT_EQ(pathInNameset("/a", nullptr), -1);
    freeNameset(set, 1);
}

// A return of 0 lets the path through and 1 holds it back. Without filters, be the list empty or
// null, the path passes.
TEST(CheckFilter, AnyFilterLetsThePathThrough) {
    nameset *filters = setOf({"*proj*", "/opt/*"});
    EXPECT_EQ(check_filter("/a/PROJ/x", filters), 0);
    EXPECT_EQ(check_filter("/opt/x", filters), 0);
    EXPECT_EQ(check_filter("/a/b", filters), 1);
    nameset *none = namesetNew();
    EXPECT_EQ(check_filter("/a/b", none), 0);
    EXPECT_EQ(check_filter("/a/b", nullptr), 0);
    freeNameset(filters, 1);
    freeNameset(none, 1);
}

}  // namespace
