/* What the platform tells the scanner about file systems: a leaf is skipped unopened only
 * where link counts are known to count subdirectories. */
#include "base/scanfs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

int counts(const char *dir) {
    int fd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    int answer = scanfs_counts_subdirs(fd);
    close(fd);
    return answer;
}

TEST(ScanFs, LinkCountsTrustedOnlyWhereTheyCountSubdirectories) {
    // proc's directories have link counts of their own making; sysfs too.
    EXPECT_EQ(counts("/proc"), 0);
    EXPECT_EQ(counts("/proc/self"), 0);
    struct statfs st;
    if (statfs("/dev/shm", &st) == 0 && ((unsigned long)st.f_type & 0xffffffffUL) == 0x01021994UL) {
        EXPECT_EQ(counts("/dev/shm"), 1);
    }
    EXPECT_EQ(scanfs_counts_subdirs(-1), 0);
}

}  // namespace
