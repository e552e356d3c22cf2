/* The thread count of the parallel parts: the affinity mask and a control group's CPU quota,
 * read from a made-up membership file and hierarchy. */
#include "base/cpus.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <string>

#include "harness.h"

namespace {

using zubtest::make_dirs;
using zubtest::TempDir;
using zubtest::write_file;

int affinity() {
    cpu_set_t set;
    EXPECT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
    return CPU_COUNT(&set);
}

TEST(UsableCpus, QuotaOfTheGroupOrOfAParentLowersTheAffinity) {
    struct Case {
        const char *membership;
        const char *groupMax;  /* root/a/b/cpu.max, or NULL */
        const char *parentMax; /* root/a/cpu.max, or NULL */
        int limit;             /* 0: the affinity alone */
    } cases[] = {
        // A quota rounds up to whole CPUs.
        {"0::/a/b\n", "200000 100000\n", nullptr, 2},
        {"0::/a/b\n", "150000 100000\n", nullptr, 2},
        {"0::/a/b\n", "50000 100000\n", nullptr, 1},
        // The smaller of the group's and its parent's.
        {"0::/a/b\n", "max 100000\n", "100000 100000\n", 1},
        {"0::/a/b\n", "300000 100000\n", "200000 100000\n", 2},
        // The unified line among those of older hierarchies.
        {"12:cpu,cpuacct:/x\n0::/a/b/\n", "100000 100000\n", nullptr, 1},
        // No limit set, no unified line, or nonsense: the affinity.
        {"0::/a/b\n", "max 100000\n", nullptr, 0},
        {"0::/a/b\n", nullptr, nullptr, 0},
        {"4:cpu:/a/b\n", "100000 100000\n", nullptr, 0},
        {"0::/a/b\n", "lots 100000\n", nullptr, 0},
        {"0::/a/b\n", "100000 0\n", nullptr, 0},
        {"0::a/b\n", "100000 100000\n", nullptr, 0},
        {"", nullptr, nullptr, 0},
    };
    int mask = affinity();
    for (const Case &c : cases) {
        TempDir t;
        std::string root = t / "root";
        make_dirs(root + "/a/b");
        write_file(t / "cgroup", c.membership);
        if (c.groupMax) write_file(root + "/a/b/cpu.max", c.groupMax);
        if (c.parentMax) write_file(root + "/a/cpu.max", c.parentMax);
        int want = c.limit ? std::min(c.limit, mask) : mask;
        EXPECT_EQ(usable_cpus_from((t / "cgroup").c_str(), root.c_str()), want)
            << c.membership << " " << (c.groupMax ? c.groupMax : "-");
    }
    TempDir t;
    EXPECT_EQ(usable_cpus_from((t / "missing").c_str(), t.path.c_str()), mask);
}

TEST(UsableCpus, FollowsTheAffinityMask) {
    cpu_set_t saved, one;
    ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
    int first = 0;
    while (!CPU_ISSET(first, &saved)) first++;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    int n = usable_cpus();
    ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
    EXPECT_EQ(n, 1);
}

/* ZUBTHREADS lowers the count, never raises it; 0 is no limit. */
TEST(UsableCpus, WithinASettingsLimit) {
    int n = usable_cpus();
    EXPECT_EQ(usable_cpus_within(0), n);
    EXPECT_EQ(usable_cpus_within(-3), n);
    EXPECT_EQ(usable_cpus_within(1), 1);
    EXPECT_EQ(usable_cpus_within(n + 5), n);
}

TEST(ThreadsFor, NoThreadForSmallWorkAndNoMoreThanTheCpus) {
    struct Case {
        long items, perThread;
        int cpus, threads;
    } cases[] = {
        {0, 100, 8, 1},     {100, 100, 8, 1},   {199, 100, 8, 1}, {200, 100, 8, 2},
        {10000, 100, 8, 8}, {10000, 100, 1, 1}, {10000, 0, 4, 4},
    };
    for (const Case &c : cases)
        EXPECT_EQ(threads_for(c.items, c.perThread, c.cpus), c.threads)
            << c.items << "/" << c.perThread << " on " << c.cpus;
}

}  // namespace
