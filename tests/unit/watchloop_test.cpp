/* The watcher's event source on its own: the cap on watches is kept and told, with the
 * directory where it began, and what lies in watched directories still reaches a batch. */
#include "data/watchloop.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "harness.h"
#include "records/Text.h"

namespace {

using zubtest::make_dirs;
using zubtest::TempDir;

class WatchLoop : public testing::Test {
   protected:
    TempDir t;
    std::string root = t / "r";
    nameset *excludes = namesetNew();
    int homeFromEnv = 1;
    int stop[2] = {-1, -1};

    void SetUp() override {
        make_dirs(root + "/a/x");
        make_dirs(root + "/a/y");
        ASSERT_EQ(pipe(stop), 0);
    }
    void TearDown() override {
        freeNameset(excludes, 1);
        close(stop[0]);
        close(stop[1]);
    }
    watchloop_options options(long cap) {
        watchloop_options o;
        o.roots = {root};
        o.homeFromEnv = &homeFromEnv;
        o.excludes = excludes;
        o.pseudo = 0;
        o.cap = cap;
        o.inotifyOnly = 1;
        return o;
    }
};

TEST_F(WatchLoop, CapIsKeptAndTold) {
    watchloop_options o = options(2);
    testing::internal::CaptureStderr();
    watchloop *w = watchloop_open(&o);
    std::string said = testing::internal::GetCapturedStderr();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(watchloop_watched(w), 2);
    /* Told once, naming the first directory left unwatched and who keeps it current. */
    EXPECT_NE(said.find("watching 2 directories"), std::string::npos) << said;
    EXPECT_NE(said.find(root + "/a/"), std::string::npos) << said;
    EXPECT_NE(said.find("rescan"), std::string::npos) << said;
    EXPECT_EQ(said.find("watching", said.find("watching") + 1), std::string::npos) << said;

    /* The root and a are watched: a new directory in a reaches the batch. */
    make_dirs(root + "/a/new");
    watch_batch batch;
    ASSERT_EQ(watchloop_wait(w, stop[0], &batch), 1);
    EXPECT_EQ(batch.added, std::vector<std::string>{root + "/a/new"});
    watchloop_close(w);
}

TEST_F(WatchLoop, UncappedWatchesEveryDirectoryButExcludedOnes) {
    make_dirs(root + "/b/below");
    make_dirs(root + "/c");
    addToNamesetArray(textNew((root + "/b").c_str()), excludes);
    watchloop_options o = options(1000);
    testing::internal::CaptureStderr();
    watchloop *w = watchloop_open(&o);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(watchloop_watched(w), 5);  // r, a, a/x, a/y, c
    /* A stop that is readable ends the wait. */
    ASSERT_EQ(write(stop[1], "x", 1), 1);
    watch_batch batch;
    EXPECT_EQ(watchloop_wait(w, stop[0], &batch), 0);
    watchloop_close(w);
}

}  // namespace
