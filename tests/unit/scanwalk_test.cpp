/* The threaded walk against the one-thread walk when output blocks and the buffer ahead of
 * the writer are tiny, so that work is handed off and given back all the time. */
#include "data/scanwalk.h"

#include <gtest/gtest.h>
#include <stdio.h>

#include <algorithm>
#include <string>

#include "harness.h"
#include "records/Text.h"
#include "unit/treefs.h"

namespace {

using zubtest::make_dirs;
using zubtest::TempDir;

class Walk : public testing::Test {
   protected:
    treefs::Restore restore{{"HOME"}};
    TempDir t;
    nameset *excludes = namesetNew();
    int homeFromEnv = 1;

    void SetUp() override { setenv("HOME", t.path.c_str(), 1); }
    void TearDown() override { freeNameset(excludes, 1); }

    std::string walk(const std::string &root, int threads, long block, long limit, long *lines) {
        std::string name = t / "out";
        FILE *out = fopen(name.c_str(), "w");
        scanwalk_job job = {};
        job.start = root.c_str();
        job.out = out;
        job.homeFromEnv = &homeFromEnv;
        job.excludes = excludes;
        job.threads = threads;
        job.blockSize = block;
        job.bufferLimit = limit;
        *lines = scanwalk_run(&job);
        fclose(out);
        return zubtest::read_file(name);
    }
};

TEST_F(Walk, HandOffsAndGiveBacksKeepTheOrder) {
    std::string root = t / "r";
    // Uneven: one deep heavy branch first, so later ones run far ahead of the writer.
    for (int d = 0; d < 3; d++)
        for (int i = 0; i < 9; i++)
            for (int j = 0; j < 9; j++)
                make_dirs(root + "/b" + std::to_string(d) + "/x" + std::to_string(i) + "/y" +
                          std::to_string(j));
    std::string deep = root + "/a";
    for (int i = 0; i < 60; i++) deep += "/" + std::to_string(i);
    make_dirs(deep);
    addToNamesetArray(textNew((root + "/b1/x3").c_str()), excludes);

    long lines = 0;
    std::string one = walk(root, 1, 0, 0, &lines);
    EXPECT_EQ(lines, (long)std::count(one.begin(), one.end(), '\n'));
    EXPECT_EQ(lines, 1 + 3 + 3 * 9 + 3 * 81 - 1 - 9 + 61);
    for (long block : {1L, 50L, 4096L})
        for (long limit : {1L, 300L, 0L})
            for (int threads : {2, 7}) {
                long got = 0;
                ASSERT_EQ(walk(root, threads, block, limit, &got), one)
                    << "block " << block << " limit " << limit << " threads " << threads;
                EXPECT_EQ(got, lines);
            }
}

}  // namespace
