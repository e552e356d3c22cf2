/* The single-drive layer. */
#include "base/direnum.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "core/common.h"
#include "harness.h"

namespace {

TEST(Drives, OneFixedDrive) {
    EXPECT_EQ(getdisk(), 2);
    EXPECT_EQ(setdisk(2), 2);
    EXPECT_EQ(setdisk(0), -1);
    EXPECT_EQ(setdisk(16), -1);
    EXPECT_EQ(setdisk(-1), -1);
    // The refused numbers must leave the current drive as it was.
    EXPECT_EQ(getdisk(), 2);
}

// Drive letters count from a = 0, so "c:" in either case gives 2. A null homeFromEnv acts like 0
// and the prefix is removed; a bare "c:" then becomes "/", not an empty path.
TEST(ChangeDisk, Table) {
    const int kNull = -1; /* pass no homeFromEnv pointer */
    const struct {
        const char *path;
        int homeFromEnv;
        int result;
        const char *pathAfter;
        int changed;
        const char *drive;
    } cases[] = {
        // No drive: nothing touched
        {"src", 0, 2, "src", 0, "--"},
        {"", 0, 2, "", 0, "--"},
        {"c", 0, 2, "c", 0, "--"},
        {"/c:/x", 0, 2, "/c:/x", 0, "--"},
        // A drive that cannot be made current: nothing touched
        {"Q:/x", 0, -1, "Q:/x", 0, "--"},
        {"a:", 1, -1, "a:", 0, "--"},
        // The current drive: recorded as typed, removed unless the home is from the env
        {"c:/src", 0, 2, "/src", 1, "c:"},
        {"C:src", 0, 2, "src", 1, "C:"},
        {"c:", 0, 2, "/", 1, "c:"},
        {"c:/src", 1, 2, "c:/src", 1, "c:"},
        {"C:/src", kNull, 2, "/src", 1, "C:"},
    };
    for (const auto &c : cases) {
        char path[DD_MAXPATH];
        strcpy(path, c.path);
        int changed = 0;
        // The dashes are a marker: they survive only if changeDisk leaves the drive alone.
        char drive[3] = {'-', '-', '\0'};
        int flag = c.homeFromEnv;
        int r = changeDisk(path, &changed, drive, c.homeFromEnv == kNull ? nullptr : &flag);
        EXPECT_EQ(r, c.result) << c.path;
        EXPECT_STREQ(path, c.pathAfter) << c.path;
        EXPECT_EQ(changed, c.changed) << c.path;
        EXPECT_STREQ(drive, c.drive) << c.path;
    }
}

}  // namespace
