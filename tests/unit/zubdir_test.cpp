/* File-system wrappers, small path trims and the HOME spelling of the current directory. */
#include "base/zubdir.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "core/common.h"
#include "harness.h"

namespace {

TEST(ZubIsDirectory, DirectoriesOnly) {
    zubtest::TempDir t;
    zubtest::make_dirs(t / "d");
    zubtest::write_file(t / "f", "x");
    ASSERT_EQ(symlink((t / "d").c_str(), (t / "link").c_str()), 0);
    EXPECT_EQ(zub_is_directory((t / "d").c_str()), 1);
    EXPECT_EQ(zub_is_directory((t / "link").c_str()), 1);
    EXPECT_EQ(zub_is_directory((t / "f").c_str()), 0);
    EXPECT_EQ(zub_is_directory((t / "missing").c_str()), 0);
    EXPECT_EQ(zub_is_directory((t / "f/below").c_str()), 0);
}

TEST(ZubDirWrappers, MakeEnterRemove) {
    zubtest::TempDir t;
    std::string d = t / "new";
    EXPECT_EQ(zub_mkdir(d.c_str(), 0777), 0);
    EXPECT_EQ(zub_mkdir(d.c_str(), 0777), -1);
    EXPECT_EQ(zub_is_directory(d.c_str()), 1);
    EXPECT_EQ(zub_rmdir(d.c_str()), 0);
    EXPECT_EQ(zub_rmdir(d.c_str()), -1);
    EXPECT_EQ(zub_chdir(d.c_str()), -1);
}

// One or two dots count only when the string ends there or a slash follows, so "..x" and "..." are
// ordinary names. Only the start is examined, which is why "a/.." gives 0.
TEST(SpecialDir, DotNamesAndTheirPaths) {
    const struct {
        const char *name;
        int expected;
    } cases[] = {
        {".", 1},   {"..", 1},       {"./", 1}, {"../a", 1}, {"./x/y", 1}, {"...", 0},
        {"..x", 0}, {".profile", 0}, {"a", 0},  {"", 0},     {"a/..", 0},
    };
    for (const auto &c : cases) EXPECT_EQ(SpecialDir(c.name), c.expected) << c.name;
}

TEST(RmDriveLetter, OnlyWithoutHomeFromEnvironment) {
    // The drive goes only when something follows it: "c:/" becomes "/", while a bare "c:" stays,
    // as removing it would leave an empty path. A set flag keeps the drive in every form.
    const struct {
        const char *input;
        int homeFromEnv;
        const char *expected;
    } cases[] = {
        {"c:/src/x", 0, "/src/x"},   {"c:", 0, "c:"}, {"/src", 0, "/src"}, {"c:/", 0, "/"},
        {"c:/src/x", 1, "c:/src/x"},
    };
    for (const auto &c : cases) {
        char buffer[DD_MAXPATH];
        strcpy(buffer, c.input);
        int flag = c.homeFromEnv;
        rmDriveLetter(buffer, &flag);
        EXPECT_STREQ(buffer, c.expected) << c.input << " homeFromEnv " << c.homeFromEnv;
    }
    int flag = 0;
    // Passes by returning at all: a null path has to be tolerated.
    rmDriveLetter(nullptr, &flag);
}

/* Saves HOME and the current directory, and forgets the rewrite decision around a test. */
class HomeRewrite : public ::testing::Test {
   protected:
    // Destroyed after TearDown has run, so the process has already left the directory by then.
    zubtest::TempDir t;
    std::string savedCwd;
    std::string savedHome;
    // Tells an unset HOME from an empty one, which savedHome alone could not, so that TearDown
    // restores the right state.
    bool hadHome = false;

    void SetUp() override {
        char buffer[DD_MAXPATH];
        ASSERT_NE(getcwd(buffer, sizeof buffer), nullptr);
        savedCwd = buffer;
        const char *home = getenv("HOME");
        hadHome = home != nullptr;
        if (home) savedHome = home;
        home_spelling_set(&spelling, nullptr);
        zubtest::make_dirs(t / "real/src");
        zubtest::make_dirs(t / "realX");
    }
    void TearDown() override {
        if (hadHome)
            setenv("HOME", savedHome.c_str(), 1);
        else
            unsetenv("HOME");
        EXPECT_EQ(chdir(savedCwd.c_str()), 0);
    }
    // HOME as the run gives it at start-up.
    void giveHome() { home_spelling_set(&spelling, getenv("HOME")); }
    home_spelling spelling;
    std::string cwdShown() {
        char buffer[DD_MAXPATH];
        char *r = zub_getcwd(buffer, sizeof buffer, &spelling);
        EXPECT_EQ(r, buffer);
        return r ? buffer : "";
    }
};

// Links shorter, as long as and longer than the real path take the in-place and the
// buffered rewrite.
TEST_F(HomeRewrite, LinkedHomeIsShownInItsOwnSpelling) {
    for (const char *link : {"h", "hom1", "a-much-longer-home-link"}) {
        std::string home = t / link;
        ASSERT_EQ(symlink((t / "real").c_str(), home.c_str()), 0);
        setenv("HOME", home.c_str(), 1);
        giveHome();

        ASSERT_EQ(chdir((t / "real/src").c_str()), 0);
        EXPECT_EQ(cwdShown(), home + "/src") << link;
        // The first call went to HOME to learn its real path, and came back.
        char buffer[DD_MAXPATH];
        EXPECT_STREQ(getcwd(buffer, sizeof buffer), (t / "real/src").c_str());

        // A plain prefix test: a sibling sharing the prefix is rewritten too.
        ASSERT_EQ(chdir((t / "realX").c_str()), 0);
        EXPECT_EQ(cwdShown(), home + "X") << link;

        ASSERT_EQ(chdir((t / "real").c_str()), 0);
        EXPECT_EQ(cwdShown(), home) << link;

        ASSERT_EQ(chdir(t.path.c_str()), 0);
        EXPECT_EQ(cwdShown(), t.path) << link;
    }
}

TEST_F(HomeRewrite, UnsetHomeChangesNothing) {
    unsetenv("HOME");
    giveHome();
    ASSERT_EQ(chdir((t / "real/src").c_str()), 0);
    EXPECT_EQ(cwdShown(), t / "real/src");
}

TEST_F(HomeRewrite, HomeThatIsItsRealPathChangesNothing) {
    setenv("HOME", (t / "real").c_str(), 1);
    giveHome();
    ASSERT_EQ(chdir((t / "real/src").c_str()), 0);
    EXPECT_EQ(cwdShown(), t / "real/src");
}

TEST_F(HomeRewrite, MissingHomeChangesNothingAndStaysPut) {
    setenv("HOME", (t / "missing").c_str(), 1);
    giveHome();
    ASSERT_EQ(chdir((t / "real/src").c_str()), 0);
    EXPECT_EQ(cwdShown(), t / "real/src");
}

TEST_F(HomeRewrite, DecisionIsKeptForTheRun) {
    ASSERT_EQ(symlink((t / "real").c_str(), (t / "home").c_str()), 0);
    unsetenv("HOME");
    giveHome();
    ASSERT_EQ(chdir((t / "real/src").c_str()), 0);
    EXPECT_EQ(cwdShown(), t / "real/src");
    setenv("HOME", (t / "home").c_str(), 1);
    EXPECT_EQ(cwdShown(), t / "real/src");
    giveHome();
    EXPECT_EQ(cwdShown(), t / "home/src");
}

TEST_F(HomeRewrite, LongerSpellingIsCutToTheBuffer) {
    std::string home = t / "a-much-longer-home-link";
    ASSERT_EQ(symlink((t / "real").c_str(), home.c_str()), 0);
    setenv("HOME", home.c_str(), 1);
    giveHome();
    std::string path = t / "real/abcdefgh";
    const int size = (int)home.size() + 5;
    ASSERT_LT(path.size(), (size_t)size);
    char buffer[DD_MAXPATH];
    memset(buffer, '#', sizeof buffer);
    strcpy(buffer, path.c_str());
    EXPECT_EQ(replace_volume_path_HOME(buffer, size, &spelling), buffer);
    EXPECT_EQ(std::string(buffer), home + "/abc");
    EXPECT_EQ(buffer[size], '#');
    EXPECT_EQ(replace_volume_path_HOME(nullptr, size, &spelling), nullptr);
}

// The real path acts as a pattern: a set in it matches paths shorter than the real path,
// and those must not be rewritten from bytes past their end.
TEST_F(HomeRewrite, WildcardRealPathNeverReadsPastShortPaths) {
    zubtest::make_dirs(t / "[ab]");
    ASSERT_EQ(symlink((t / "[ab]").c_str(), (t / "h").c_str()), 0);
    setenv("HOME", (t / "h").c_str(), 1);
    giveHome();
    char buffer[DD_MAXPATH];
    std::string shortPath = t / "a";
    strcpy(buffer, shortPath.c_str());
    replace_volume_path_HOME(buffer, sizeof buffer, &spelling);
    EXPECT_EQ(std::string(buffer), shortPath);
}

TEST(ZubGetcwd, RefusesUnusableBuffers) {
    char buffer[4];
    EXPECT_EQ(zub_getcwd(buffer, 0, nullptr), nullptr);
    EXPECT_EQ(zub_getcwd(nullptr, 10, nullptr), nullptr);
}

}  // namespace
