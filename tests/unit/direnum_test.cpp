/* Directory enumeration and the single-drive layer. */
#include "base/direnum.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>

#include "core/common.h"
#include "harness.h"

namespace {

bool isZero(const dd_entry &record) {
    static const dd_entry zero{};
    return memcmp(&record, &zero, sizeof record) == 0;
}

/* Every entry of one enumeration, name to mode; checks the end of it on the way. */
std::map<std::string, uint32_t> enumerate(const std::string &pattern, int attrib) {
    std::map<std::string, uint32_t> seen;
    dd_entry record;
    int r = dd_findfirst(pattern.c_str(), &record, attrib);
    while (r == 0) {
        EXPECT_EQ(seen.count(record.name), 0u) << record.name;
        seen[record.name] = record.mode;
        r = dd_findnext(&record);
    }
    EXPECT_EQ(r, -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_TRUE(isZero(record));
    return seen;
}

class DirEnum : public ::testing::Test {
   protected:
    zubtest::TempDir t;
    std::string savedCwd;
    void SetUp() override {
        char buffer[DD_MAXPATH];
        ASSERT_NE(getcwd(buffer, sizeof buffer), nullptr);
        savedCwd = buffer;
        zubtest::make_dirs(t / "d1");
        zubtest::make_dirs(t / "d2");
        zubtest::write_file(t / "f1", "one");
        zubtest::write_file(t / "f2", "two");
        ASSERT_EQ(symlink("d1", (t / "ln").c_str()), 0);
        ASSERT_EQ(symlink("nowhere", (t / "dead").c_str()), 0);
        ASSERT_EQ(chdir(t.path.c_str()), 0);
    }
    void TearDown() override { EXPECT_EQ(chdir(savedCwd.c_str()), 0); }
};

TEST_F(DirEnum, EveryEntryWithWhatItIs) {
    auto seen = enumerate(default_mask, 0x77);
    ASSERT_EQ(seen.size(), 8u);
    for (const char *dir : {".", "..", "d1", "d2"}) EXPECT_TRUE(S_ISDIR(seen[dir])) << dir;
    for (const char *file : {"f1", "f2"}) EXPECT_TRUE(S_ISREG(seen[file])) << file;
    // Links are links, never their targets: a walk must not follow them.
    for (const char *link : {"ln", "dead"}) {
        EXPECT_TRUE(S_ISLNK(seen[link])) << link;
        EXPECT_FALSE(S_ISDIR(seen[link])) << link;
    }
}

TEST_F(DirEnum, DirectoriesOnlyWithTheirAttributeBit) {
    auto seen = enumerate(default_mask, 0x67);
    EXPECT_EQ(seen.size(), 4u);
    for (const char *name : {"f1", "f2", "ln", "dead"}) EXPECT_EQ(seen.count(name), 1u) << name;
}

TEST_F(DirEnum, MaskAndDirectoryFromThePattern) {
    auto seen = enumerate("f*", 0x77);
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen.count("f1") + seen.count("f2"), 2u);
    // Case-sensitive mask.
    EXPECT_TRUE(enumerate("F*", 0x77).empty());
    // Only '\' splits directory from mask; '/' belongs to the mask.
    EXPECT_TRUE(enumerate("d1/*", 0x77).empty());
    ASSERT_EQ(chdir("d1"), 0);
    seen = enumerate(t.path + "\\d*", 0x77);
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_TRUE(S_ISDIR(seen["d2"]));
    EXPECT_TRUE(S_ISLNK(seen["dead"]));
}

TEST_F(DirEnum, UnreadableDirectoryEndsAtOnce) {
    EXPECT_TRUE(enumerate(t.path + "/missing\\*", 0x77).empty());
    EXPECT_TRUE(enumerate(std::string(2000, 'x') + "\\*", 0x77).empty());
}

TEST(Drives, OneFixedDrive) {
    EXPECT_EQ(getdisk(), 2);
    EXPECT_EQ(setdisk(2), 2);
    EXPECT_EQ(setdisk(0), -1);
    EXPECT_EQ(setdisk(16), -1);
    EXPECT_EQ(setdisk(-1), -1);
    EXPECT_EQ(getdisk(), 2);
}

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
