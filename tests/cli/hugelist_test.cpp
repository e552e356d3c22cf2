// A match list of hundreds of thousands of paths, which the search keeps, tests for
// duplicates, sorts and dumps with several threads: the dump is the list of a one-by-one
// search, byte for byte.
#include <gtest/gtest.h>
#include <strings.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "harness.h"

using namespace zubtest;

namespace {

std::string lower(std::string s) {
    for (char &c : s)
        if (c >= 'A' && c <= 'Z') c = (char)(c + 32);
    return s;
}

TEST(HugeList, DumpIsTheSortedListWithoutCaseDuplicates) {
    ZubHome h;
    // In tree-file order: every tenth path comes again later in other letter cases, and the
    // first one met is the one kept; names with blanks and bytes above ASCII among them.
    std::vector<std::string> lines;
    unsigned seed = 3;
    for (int i = 0; i < 300000; i++) {
        seed = seed * 1103515245 + 12345;
        std::string path = "/data/Dir" + std::to_string(seed % 977) + "/sub " +
                           std::to_string(i % 150000) + (i % 7 ? "" : "/\xc3\xa9t\xc3\xa9");
        if (i >= 150000 && i % 10 == 0) path = lines[(size_t)(i - 150000)];
        if (i >= 150000 && i % 20 == 0)
            for (char &c : path) c = (char)(c >= 'a' && c <= 'z' ? c - 32 : c);
        lines.push_back(path);
    }
    // And lines that do not match.
    for (int i = 0; i < 1000; i++) lines.push_back("/other/" + std::to_string(i));
    std::string data;
    for (const std::string &line : lines) data += line + "\n";
    write_file(h.file("treedata.zub"), data);

    std::vector<std::string> kept;
    std::set<std::string> seen;
    for (const std::string &line : lines)
        if (line.find_first_of("uU", line.rfind('/')) != std::string::npos &&
            seen.insert(lower(line)).second)
            kept.push_back(line);
    std::sort(kept.begin(), kept.end());
    std::string expected;
    for (const std::string &path : kept) expected += path + "\n";

    RunResult r = h.run({"-od", "*u*"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    ASSERT_EQ(r.out.size(), expected.size());
    EXPECT_TRUE(r.out == expected);
}

}  // namespace
