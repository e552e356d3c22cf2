// The lock of a data file between runs: it excludes every other holder, also while each
// holder removes the lock file on its way out, and it leaves nothing behind.
#include "data/safefile.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "harness.h"

namespace {

/* Children that each add one to a counter file many times, under the lock only: a lost
 * addition means two held the lock at once. */
TEST(Lock, ExcludesEveryOtherHolderAndLeavesNothing) {
    zubtest::TempDir t;
    std::string counter = t / "count.zub";
    zubtest::write_file(counter, "0\n");
    const int children = 4, rounds = 150;
    for (int c = 0; c < children; c++) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid > 0) continue;
        for (int i = 0; i < rounds; i++) {
            zub_lockfile lock = zub_lock(counter.c_str());
            if (lock.fd < 0) _exit(2);
            FILE *f = fopen(counter.c_str(), "r+");
            long n = 0;
            if (!f || fscanf(f, "%ld", &n) != 1) _exit(3);
            rewind(f);
            fprintf(f, "%ld\n", n + 1);
            fclose(f);
            zub_unlock(lock);
        }
        _exit(0);
    }
    for (int c = 0; c < children; c++) {
        int status = 0;
        ASSERT_GT(wait(&status), 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    EXPECT_EQ(zubtest::read_file(counter), std::to_string(children * rounds) + "\n");
    EXPECT_FALSE(zubtest::file_exists(counter + ".lock"));
}

// A lock file that a killed run left is taken, and removed, by the next one.
TEST(Lock, LeftLockFileIsTakenAndRemoved) {
    zubtest::TempDir t;
    std::string file = t / "tree.zub";
    zubtest::write_file(t / "tree.zub.lock", "");
    zub_lockfile lock = zub_lock(file.c_str());
    EXPECT_GE(lock.fd, 0);
    zub_unlock(lock);
    EXPECT_FALSE(zubtest::file_exists(t / "tree.zub.lock"));
}

}  // namespace
