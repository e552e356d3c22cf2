// The looser pass over tree files: the reading rules of the usual search, the ban, filter
// and duplicate tests, silence about what the usual search reported already, and ranges
// that find what one go finds.
#include "data/loosesearch.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "data/treesearch.h"
#include "harness.h"
#include "namesets.h"

namespace {

using zubtest::contents;
using zubtest::setOf;

using Strings = std::vector<std::string>;

struct LooseResult {
    Strings found;
    std::string err;
};

LooseResult runLoose(const std::string &treefile, const char *fragment, int relative,
                     Strings bans = {}, Strings filters = {}, Strings before = {},
                     TreeSearchSizes sizes = {}) {
    LoosePattern pattern;
    looseCompile(&pattern, fragment, 1);
    nameset *found = setOf(before), *banSet = setOf(bans), *filterSet = setOf(filters);
    DupIndex *index = dupIndexNew();
    LooseSearch search = {&pattern, found, banSet, filterSet, index, 0, sizes};
    testing::internal::CaptureStderr();
    looseSearchTreeFile(&search, treefile.c_str(), relative);
    LooseResult r{contents(found), testing::internal::GetCapturedStderr()};
    freeDupIndex(index);
    for (nameset *set : {found, banSet, filterSet}) freeNameset(set, 1);
    looseFree(&pattern);
    return r;
}

TEST(LooseSearch, ReadsAsTheUsualSearchAndTestsEveryPath) {
    zubtest::TempDir dir;
    std::string file = dir / "rtdata.zub";
    zubtest::write_file(file, std::string("\n/g/vulkan/shaders/\n/g/VULKAN/Shaders\r\n") +
                                  "/ban/vulkan/shaders\n/g/vulkanshaders\n" +
                                  std::string(1500, 'v') + "/shad\n/old/vulkan/x/shaders");
    // One trailing '/' off, CR dropped, duplicates in any letter case once, no reports
    // (the usual search made them).
    LooseResult r = runLoose(file, "vulk/shad", 0, {"/ban"});
    EXPECT_EQ(r.found, (Strings{"/g/vulkan/shaders", "/old/vulkan/x/shaders"}));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(runLoose(file, "vulk/shad", 0, {}, {"*old*"}).found,
              (Strings{"/old/vulkan/x/shaders"}));
    // A path the list holds already, in another letter case, is not added.
    EXPECT_EQ(runLoose(file, "vulk/shad", 0, {"/ban"}, {}, {"/OLD/vulkan/x/shaders"}).found,
              (Strings{"/OLD/vulkan/x/shaders", "/g/vulkan/shaders"}));

    // Relative: matched as stored, then prefixed; a path too long with the prefix skipped.
    zubtest::write_file(file, "\nlib/vulkan-tools\n" + std::string(1020, 'l') + "/vulkan\n");
    r = runLoose(file, "lib/kan", 1);
    EXPECT_EQ(r.found, (Strings{dir.path + "/lib/vulkan-tools"}));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(runLoose(dir / "missing", "lib/kan", 0).err, "");
}

TEST(LooseSearch, RangesFindWhatOneGoFinds) {
    std::mt19937 rng(23);
    const char *parts[] = {"vulkan", "Shaders", "engine", "lib", "a", "q"};
    zubtest::TempDir dir;
    std::string file = dir / "rtdata.zub";
    std::string content;
    for (int i = 0; i < 3000; i++) {
        std::string line;
        int depth = 1 + rng() % 5;
        for (int d = 0; d < depth; d++) line += std::string(d ? "/" : "") + parts[rng() % 6];
        if (i % 53 == 0) line = std::string(900 + rng() % 1400, 'q') + "/" + line;
        if (i % 41 == 0) line.insert(rng() % line.size(), "\r");
        content += line + (rng() % 9 == 0 ? "/\n" : "\n");
    }
    content += "vulkan/shaders";  // no '\n' at the end
    zubtest::write_file(file, content);
    for (int relative = 0; relative < 2; relative++) {
        for (const char *fragment : {"vulk/shad", "a/a", "eng/lib/q", "s*s"}) {
            LooseResult one = runLoose(file, fragment, relative, {"*/engine/q"}, {});
            ASSERT_FALSE(one.found.empty()) << fragment;
            for (size_t range : {64, 1000, 5000}) {
                LooseResult r =
                    runLoose(file, fragment, relative, {"*/engine/q"}, {}, {}, {range, 0, 0});
                EXPECT_EQ(r.found, one.found) << fragment << " " << range;
                EXPECT_EQ(r.err, "") << fragment << " " << range;
            }
        }
    }
}

}  // namespace
