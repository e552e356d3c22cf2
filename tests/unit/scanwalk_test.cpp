/* The threaded walk against the one-thread walk when output blocks and the buffer ahead of
 * the writer are tiny, so that work is handed off and given back all the time. */
#include "data/scanwalk.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>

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

/* Where link counts count subdirectories (the test's directory and a tmpfs, where there is
 * one), leaves are listed without being opened: every directory must still be there, and
 * nothing else, whatever the thread count. The oracle is a plain physical walk. */
TEST_F(Walk, LeavesListedUnopenedAreAllThere) {
    std::vector<std::string> bases{t.path};
    struct statfs fs;
    if (statfs("/dev/shm", &fs) == 0 && ((unsigned long)fs.f_type & 0xffffffffUL) == 0x01021994UL)
        bases.push_back("/dev/shm");
    for (const std::string &base : bases) {
        std::string tmpl = base + "/zubleaf.XXXXXX";
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        ASSERT_NE(mkdtemp(buf.data()), nullptr) << base;
        std::string root = buf.data();
        // Leaves beside files and links, one-child chains, and a directory whose only
        // subdirectory is removed again (its count goes back to two).
        for (int i = 0; i < 6; i++) {
            std::string d = root + "/d" + std::to_string(i);
            make_dirs(d + "/c/c/c");
            for (int j = 0; j < i; j++) make_dirs(d + "/leaf" + std::to_string(j));
            zubtest::write_file(d + "/file", "x");
            ASSERT_EQ(symlink(root.c_str(), (d + "/up").c_str()), 0);
        }
        make_dirs(root + "/emptied/gone");
        ASSERT_EQ(rmdir((root + "/emptied/gone").c_str()), 0);
        std::set<std::string> expected;
        std::function<void(const std::string &)> physical = [&](const std::string &dir) {
            expected.insert(dir);
            DIR *d = opendir(dir.c_str());
            ASSERT_NE(d, nullptr) << dir;
            while (struct dirent *e = readdir(d)) {
                std::string name = e->d_name, path = dir + "/" + name;
                struct stat st;
                if (name != "." && name != ".." && lstat(path.c_str(), &st) == 0 &&
                    S_ISDIR(st.st_mode))
                    physical(path);
            }
            closedir(d);
        };
        physical(root);
        for (int threads : {1, 7}) {
            long lines = 0;
            std::string out = walk(root, threads, 50, 300, &lines);
            std::set<std::string> got;
            std::stringstream ss(out);
            for (std::string line; std::getline(ss, line);) got.insert(line);
            EXPECT_EQ(got, expected) << base << ", threads " << threads;
            EXPECT_EQ(lines, (long)expected.size()) << base;
        }
        zubtest::remove_tree(root);
    }
}

/* Someone who owns a directory inside the tree keeps swapping it with a link to a private
 * subtree whose names are the same as theirs (with a few more), while many threads walk:
 * near the top, where work is handed to other threads, and deep down, where the walk opens
 * levels again on its way back up through the swapped one. No walk ever lists a name from
 * behind the link. */
TEST_F(Walk, NeverGoesThroughADirectorySwappedWithALink) {
    std::string root = t / "r", secret = t / "private";
    auto chain = [](std::string dir, const std::string &leaf) {
        for (int k = 0; k < 15; k++) {
            dir += "/c" + std::to_string(k);
            for (int l = 0; l < 2; l++) make_dirs(dir + "/" + leaf + std::to_string(l));
        }
    };
    for (int i = 0; i < 6; i++) {
        std::string pub = "/pub-" + std::to_string(i);
        for (int j = 0; j < 6; j++) {
            make_dirs(root + "/top/A" + pub + pub + "-" + std::to_string(j));
            make_dirs(secret + pub + "/secret-" + std::to_string(j));
        }
    }
    // Deep enough that the levels above and below the swapped one give their descriptors up.
    std::string deep = root + "/deep";
    for (int i = 0; i < 24; i++) deep += "/" + std::to_string(i);
    for (int i = 0; i < 3; i++) {
        chain(deep + "/A/p" + std::to_string(i), "l");
        chain(secret + "/p" + std::to_string(i), "secret-l");
    }
    std::vector<std::string> swapped;
    for (const std::string &parent : {root + "/top", deep}) {
        for (int i = 0; i < 6; i++)
            for (int j = 0; j < 4; j++)
                make_dirs(parent + "/w" + std::to_string(i) + "/v" + std::to_string(j));
        ASSERT_EQ(symlink(secret.c_str(), (parent + "/B").c_str()), 0);
        swapped.push_back(parent);
    }
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        while (!stop.load())
            for (auto &parent : swapped)
                renameat2(AT_FDCWD, (parent + "/A").c_str(), AT_FDCWD, (parent + "/B").c_str(),
                          RENAME_EXCHANGE);
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    int walks = 0;
    for (; walks < 60 && std::chrono::steady_clock::now() < deadline; walks++) {
        long lines = 0;
        std::string out = walk(root, 15, walks % 2 ? 50 : 4096, walks % 3 ? 300 : 0, &lines);
        size_t at = out.find("secret-");
        if (at != std::string::npos) {
            ADD_FAILURE() << "walk " << walks
                          << " went through the link: " << out.substr(out.rfind('\n', at) + 1, 200);
            break;
        }
        EXPECT_NE(out.find("/top/w5/v3\n"), std::string::npos);
    }
    stop.store(true);
    swapper.join();
    EXPECT_GT(walks, 5);
}

}  // namespace
