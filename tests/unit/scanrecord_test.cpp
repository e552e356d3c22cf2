/* Rescans that take unchanged directories from the previous scan's record: after random
 * changes they write what a full scan writes, and a record that cannot be trusted is not
 * used at all. */
#include "data/scanrecord.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "base/scanfs.h"
#include "core/common.h"
#include "data/scanwalk.h"
#include "harness.h"
#include "records/Text.h"
#include "unit/treefs.h"

namespace {

using zubtest::make_dirs;
using zubtest::TempDir;

int64_t wallClock() {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return (int64_t)now.tv_sec * 1000000000 + now.tv_nsec;
}

/* Longer than the time step of the file system's clock: a directory changed within it of
 * a scan is not recorded, so a change after the scan always shows in its times. */
const int64_t kSettle = 20 * 1000000;

class Record : public testing::Test {
   protected:
    treefs::Restore restore{{"HOME"}};
    TempDir t;
    nameset *excludes = namesetNew();
    int homeFromEnv = 1;
    std::string root = t / "r";
    std::string recordName;

    void SetUp() override {
        setenv("HOME", t.path.c_str(), 1);
        make_dirs(root);
        make_dirs(t / "cache");
        char name[DD_MAXPATH];
        EXPECT_EQ(scanrecord_path((t / "cache").c_str(), (t / "tree").c_str(), name, sizeof name),
                  0);
        recordName = name;
    }
    void TearDown() override { freeNameset(excludes, 1); }

    /* Where a directory's link count counts its subdirectories, the walk knows leaves
     * without the record and keeps none of them in it. */
    bool leavesKnownByLinks() {
        int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        bool counts = fd >= 0 && scanfs_counts_subdirs(fd) != 0;
        if (fd >= 0) close(fd);
        return counts;
    }

    /* One walk of root: with previous (may be NULL) and writing a record when record, which
     * carries over the entries of keep the walk did not look at, as an added subtree's does. */
    std::string walk(scanrecord *previous, bool record, int threads, long *reused,
                     int64_t notBefore, const scanrecord *keep = nullptr) {
        std::string name = t / "out";
        FILE *out = fopen(name.c_str(), "w");
        scanwalk_job job = {};
        job.start = root.c_str();
        job.out = out;
        job.homeFromEnv = &homeFromEnv;
        job.excludes = excludes;
        job.threads = threads;
        job.blockSize = threads > 1 ? 64 : 0;
        job.bufferLimit = threads > 1 ? 256 : 0;
        job.previous = previous;
        job.notBefore = notBefore;
        job.reused = reused;
        job.record =
            record ? scanrecord_create(recordName.c_str(), settings(), wallClock()) : nullptr;
        if (record) {
            EXPECT_NE(job.record, nullptr);
        }
        scanwalk_run(&job);
        if (job.record) {
            if (keep) scanrecord_keep_unseen(job.record, keep);
            EXPECT_EQ(scanrecord_commit(job.record), 0);
        }
        fclose(out);
        return zubtest::read_file(name);
    }
    uint64_t settings() { return scanrecord_settings(excludes, 0); }
    scanrecord *load() { return scanrecord_load(recordName.c_str(), settings(), wallClock()); }

    /* A record of root as it is now, every directory in it. */
    scanrecord *settledRecord() {
        struct timespec pause = {0, 2 * kSettle};
        nanosleep(&pause, nullptr);
        long reused = 0;
        walk(nullptr, true, 1, &reused, wallClock() - kSettle);
        return load();
    }
};

/* Directories below root, root first. */
std::vector<std::string> directories(const std::string &root) {
    std::vector<std::string> found{root}, stack{root};
    while (!stack.empty()) {
        std::string dir = stack.back();
        stack.pop_back();
        for (const auto &name : zubtest::dir_entries(dir)) {
            std::string path = dir + "/" + name;
            struct stat st;
            if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
                found.push_back(path);
                stack.push_back(path);
            }
        }
    }
    return found;
}

TEST_F(Record, RandomChangesRescanAsAFullScanDoes) {
    std::mt19937 rng(20270101);
    auto pick = [&](size_t n) { return (size_t)(rng() % n); };
    const char *names[] = {"a", "b", "with blank", " lead", "x\ny", "d.e", "\xff", "z"};
    addToNamesetArray(textNew((root + "/a/z").c_str()), excludes);
    int made = 0;
    auto grow = [&](int count) {
        for (int i = 0; i < count; i++) {
            auto dirs = directories(root);
            std::string path =
                dirs[pick(dirs.size())] + "/" + names[pick(8)] + std::to_string(made++ % 3);
            mkdir(path.c_str(), 0755);
        }
    };
    grow(40);
    long reusedTotal = 0, recordedTotal = 0;
    for (int trial = 0; trial < 100; trial++) {
        scanrecord *previous = settledRecord();
        recordedTotal += scanrecord_count(previous);
        ASSERT_NE(previous, nullptr) << "trial " << trial;
        ASSERT_GT(scanrecord_count(previous), 0);
        /* A few changes of every kind the walk must notice. */
        int changes = 1 + (int)pick(4);
        for (int c = 0; c < changes; c++) {
            auto dirs = directories(root);
            std::string victim = dirs.size() > 1 ? dirs[1 + pick(dirs.size() - 1)] : root;
            std::string other = dirs[pick(dirs.size())];
            switch (pick(7)) {
                case 0:
                    grow(1 + (int)pick(3));
                    break;
                case 1:
                    zubtest::remove_tree(victim);
                    break;
                case 2:
                    /* Into a directory of its own subtree fails, as it should. */
                    rename(victim.c_str(), (other + "/moved" + std::to_string(made++)).c_str());
                    break;
                case 3:
                    rename(victim.c_str(), (victim + "r").c_str());
                    break;
                case 4:
                    zubtest::write_file(other + "/file" + std::to_string(made++), "x");
                    break;
                case 5:
                    EXPECT_EQ(
                        symlink(victim.c_str(), (other + "/link" + std::to_string(made++)).c_str()),
                        0);
                    break;
                case 6:
                    zubtest::remove_tree(victim);
                    zubtest::write_file(victim, "now a file");
                    break;
            }
        }
        if (directories(root).size() < 20) grow(20);
        int threads = trial % 3 == 2 ? 4 : 1;
        long reused = 0, none = 0;
        std::string full = walk(nullptr, false, 1, &none, 0);
        std::string again = walk(previous, false, threads, &reused, 0);
        ASSERT_EQ(again, full) << "trial " << trial;
        EXPECT_EQ(none, 0);
        reusedTotal += reused;
        scanrecord_free(previous);
    }
    /* Most recorded directories stay as they were from one trial to the next. */
    EXPECT_GT(reusedTotal * 2, recordedTotal);
    EXPECT_GT(reusedTotal, 100 * 5);
}

TEST_F(Record, UnchangedTreeIsNotReadAgain) {
    for (int i = 0; i < 5; i++) make_dirs(root + "/p" + std::to_string(i) + "/q/r");
    scanrecord *previous = settledRecord();
    ASSERT_NE(previous, nullptr);
    /* Every directory, or every one but the five leaves. */
    long recorded = leavesKnownByLinks() ? 11 : 16;
    EXPECT_EQ(scanrecord_count(previous), recorded);
    long reused = 0, none = 0;
    std::string full = walk(nullptr, false, 1, &none, 0);
    EXPECT_EQ(walk(previous, false, 1, &reused, 0), full);
    EXPECT_EQ(reused, recorded);
    scanrecord_free(previous);
}

/* Directories changed within the settling time of the scan are read again next time. */
TEST_F(Record, RecentChangesAreNotRecorded) {
    make_dirs(root + "/old/inner/leaf");
    struct timespec pause = {0, 2 * kSettle};
    nanosleep(&pause, nullptr);
    int64_t notBefore = wallClock() - kSettle;
    make_dirs(root + "/old/new");
    long reused = 0;
    walk(nullptr, true, 1, &reused, notBefore);
    scanrecord *r = load();
    ASSERT_NE(r, nullptr);
    /* root and old/inner (and its leaf unless links tell leaves); old and old/new just
     * changed. */
    EXPECT_EQ(scanrecord_count(r), leavesKnownByLinks() ? 2 : 3);
    scanrecord_free(r);
}

TEST_F(Record, UntrustedRecordsAreNotUsed) {
    make_dirs(root + "/a/b");
    scanrecord *good = settledRecord();
    ASSERT_NE(good, nullptr);
    scanrecord_free(good);
    std::string bytes = zubtest::read_file(recordName);
    std::string saved = t / "saved";
    zubtest::write_file(saved, bytes);
    auto restoreRecord = [&] {
        unlink(recordName.c_str());
        zubtest::write_file(recordName, bytes);
        chmod(recordName.c_str(), 0600);
    };
    struct Case {
        const char *what;
        std::function<void()> spoil;
    } cases[] = {
        {"missing", [&] { unlink(recordName.c_str()); }},
        {"torn", [&] { EXPECT_EQ(truncate(recordName.c_str(), (off_t)bytes.size() - 8), 0); }},
        {"flipped name byte",
         [&] {
             std::string b = bytes;
             b[b.size() - 9] ^= 1;
             zubtest::write_file(recordName, b);
         }},
        {"another program's file", [&] { zubtest::write_file(recordName, "hello\n"); }},
        {"a link to a good one",
         [&] {
             unlink(recordName.c_str());
             EXPECT_EQ(symlink(saved.c_str(), recordName.c_str()), 0);
         }},
        {"a FIFO",
         [&] {
             unlink(recordName.c_str());
             mkfifo(recordName.c_str(), 0600);
         }},
        {"someone else's", [&] { EXPECT_EQ(chown(recordName.c_str(), 65534, 65534), 0); }},
    };
    for (const auto &c : cases) {
        restoreRecord();
        scanrecord *whole = load();
        ASSERT_NE(whole, nullptr) << c.what;
        scanrecord_free(whole);
        if (std::string(c.what) == "someone else's" && geteuid() != 0) continue;
        c.spoil();
        EXPECT_EQ(load(), nullptr) << c.what;
    }
    restoreRecord();
    /* Made under other settings, or in the future of the clock. */
    uint64_t base = settings();
    EXPECT_NE(scanrecord_settings(excludes, 1), base);
    addToNamesetArray(textNew((root + "/a").c_str()), excludes);
    EXPECT_NE(settings(), base);
    EXPECT_EQ(load(), nullptr);
    EXPECT_EQ(scanrecord_load(recordName.c_str(), base, 0), nullptr);
    scanrecord *r = scanrecord_load(recordName.c_str(), base, wallClock());
    EXPECT_NE(r, nullptr);
    scanrecord_free(r);
}

/* A scan of one subtree keeps the entries of the rest, the ones it did not look at. */
TEST_F(Record, KeepUnseenCarriesTheRestOver) {
    make_dirs(root + "/a/x/leaf");
    make_dirs(root + "/b/y/leaf");
    long recorded = leavesKnownByLinks() ? 5 : 7;
    scanrecord *whole = settledRecord();
    ASSERT_NE(whole, nullptr);
    ASSERT_EQ(scanrecord_count(whole), recorded);
    std::string all = root;
    root = all + "/b";
    walk(whole, true, 1, nullptr, wallClock() - kSettle, whole);
    scanrecord_free(whole);
    scanrecord *r = load();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(scanrecord_count(r), recorded);
    scanrecord_free(r);
    struct stat st;
    ASSERT_EQ(stat(recordName.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

}  // namespace
