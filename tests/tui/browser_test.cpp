/* The tree browser run for real: zub -g inside tmux, in a temporary home whose tree file lists
 * directories made for the test, started in a known directory. */
#include <gtest/gtest.h>

#include "harness.h"
#include "tmux.h"

namespace {

// Relative to the temporary home; the constructor adds the parents. The tests rely on these names:
// proj/alpha has two children and a sibling proj/beta for the movement keys, loc occurs in both
// local and lock, and no name holds a q.
const char *const dirs[] = {"proj/alpha/one", "proj/alpha/two", "proj/beta",
                            "usr/local",      "usr/lib",        "opt/usr/lock"};

// One browser run per object. Members are destroyed in reverse order, so tmux goes before the home
// it runs in. The constructor returns without waiting for the first screen, so tests call
// started() before sending keys.
struct Browser {
    zubtest::ZubHome home;
    std::unique_ptr<zubtest::Tmux> tmux;
    std::string done = "ZUB-DONE:";

    explicit Browser(const std::string &cwd = "proj/alpha", int width = 80, int height = 24,
                     const std::string &options = "-g", const std::vector<std::string> &more = {},
                     bool rawPath = false) {
        if (rawPath) home.env["ZUB_GO_RAW"] = "1"; /* the chosen path's bytes in zubgo.path */
        // The home itself is the first entry and so the root of the listed tree; pressing h twice
        // from proj/alpha ends there.
        std::string list = home.home + "\n";
        std::vector<std::string> all(std::begin(dirs), std::end(dirs));
        all.insert(all.end(), more.begin(), more.end());
        for (const std::string &d : all) {
            zubtest::make_dirs(home.home + "/" + d);
            std::string path;
            // Lists every parent before the directory itself: for proj/beta, the second slash adds
            // home/proj, then the line after the loop adds home/proj/beta. The first slash is
            // skipped because path is still empty. Shared parents are written again for each
            // directory, so proj appears several times in the file.
            for (char c : std::string("/") + d) {
                if (c == '/' && !path.empty()) list += home.home + path + "\n";
                path += c;
            }
            list += home.home + path + "\n";
        }
        zubtest::write_file(home.file("treedata.zub"), list);
        // Comes last because the tree file must be on disk and home.env filled in before the
        // command is built from home and started.
        tmux.reset(new zubtest::Tmux(
            zubtest::zubCommand(home, home.home + "/" + cwd, "xterm", options, done), width,
            height));
    }
    ::testing::AssertionResult started() { return tmux->waitFor("= search forward"); }
    /* The run has ended with status (0: a directory was chosen, 1: left without one). */
    ::testing::AssertionResult ended(int status = 0) {
        return tmux->waitFor(done + std::to_string(status));
    }
    /* The go script's cd line for a directory below home. */
    std::string goTo(const std::string &rel) {
        return zubtest::goScript(home.home + (rel.empty() ? "" : "/" + rel));
    }
    // The path under the cursor is on the second row from the bottom, counting rows from 0: row 22
    // of 24. A test with another height must pass it here.
    std::string statusPath(int height = 24) { return tmux->row(height - 2); }
};

TEST(Browser, StartsOnCurrentDirectory) {
    Browser b;
    ASSERT_TRUE(b.started()) << b.tmux->screen();
    EXPECT_EQ(b.statusPath(), b.home.home + "/proj/alpha");
    EXPECT_NE(b.tmux->screen().find("<alpha>-+- one"), std::string::npos) << b.tmux->screen();
    // The rule fills the full width just above the path row: row 21 of 24, leaving rows 0 to 20
    // above it.
    EXPECT_EQ(b.tmux->row(21), std::string(80, '-'));
    b.tmux->keys("q");
    ASSERT_TRUE(b.ended(1));

    Browser outside("usr/lib/..");  // cwd is usr: cursor on usr
    ASSERT_TRUE(outside.started());
    EXPECT_EQ(outside.statusPath(), outside.home.home + "/usr");
}

TEST(Browser, MovesThenSelect) {
    // Each row starts a new browser on proj/alpha, so the keys are traced from there: h, h climbs
    // to proj and then to the home, written as an empty landsOn.
    struct {
        std::vector<std::string> keys;
        const char *landsOn;
    } rows[] = {
        {{"l"}, "proj/alpha/one"}, {{"l", "j"}, "proj/alpha/two"}, {{"l", "j", "h"}, "proj/alpha"},
        {{"j"}, "proj/beta"},      {{"Down", "Up"}, "proj/alpha"}, {{"h", "h"}, ""},
        {{"e"}, "proj/alpha/one"}, {{"-", "e"}, "proj/alpha"},
    };
    for (auto &r : rows) {
        Browser b;
        ASSERT_TRUE(b.started());
        for (auto &k : r.keys) b.tmux->keys(k);
        std::string want = b.home.home + (*r.landsOn ? "/" + std::string(r.landsOn) : "");
        // The newlines on both sides demand a whole screen row; without them a wait for
        // /proj/alpha would also accept /proj/alpha/one.
        EXPECT_TRUE(b.tmux->waitFor("\n" + want + "\n")) << r.keys[0] << b.tmux->screen();
        b.tmux->keys("Enter");
        ASSERT_TRUE(b.ended()) << b.tmux->screen();
        EXPECT_EQ(b.home.go(), b.goTo(r.landsOn)) << r.keys[0];
    }
}

TEST(Browser, BackslashIsPartOfTheName) {
    // A backslash in a Linux name is a byte of it: the tree shows one node, the browser
    // opens on it when started there, and the chosen path comes back whole.
    Browser b("proj/back\\slash", 80, 24, "-g", {"proj/back\\slash", "proj/back/slash"}, true);
    ASSERT_TRUE(b.started()) << b.tmux->screen();
    EXPECT_EQ(b.statusPath(), b.home.home + "/proj/back\\slash");
    EXPECT_NE(b.tmux->screen().find("back\\slash"), std::string::npos) << b.tmux->screen();
    b.tmux->keys("Enter");
    ASSERT_TRUE(b.ended()) << b.tmux->screen();
    // The file holds the path followed by one NUL byte. The NUL is built with a count because a
    // plain "\0" literal would convert to an empty string.
    EXPECT_EQ(zubtest::read_file(b.home.file("zubgo.path")),
              b.home.home + "/proj/back\\slash" + std::string(1, '\0'));
}

TEST(Browser, SearchFindsAndSelects) {
    Browser b;
    ASSERT_TRUE(b.started());
    // Both opt/usr/lock and usr/local match loc, and the search stops on lock first. Adding a
    // makes the pattern loca, which only local matches.
    b.tmux->text("/loc");
    ASSERT_TRUE(b.tmux->waitFor("Search: /loc"));
    EXPECT_TRUE(b.tmux->waitFor("\n" + b.home.home + "/opt/usr/lock\n")) << b.tmux->screen();
    b.tmux->text("a");  // lock no longer matches: on to local
    EXPECT_TRUE(b.tmux->waitFor("\n" + b.home.home + "/usr/local\n")) << b.tmux->screen();
    b.tmux->keys("Escape");
    // Waits for the navigate mode key hint before sending Enter, which must then select the
    // directory the search stopped on.
    ASSERT_TRUE(b.started());
    b.tmux->keys("Enter");
    ASSERT_TRUE(b.ended());
    EXPECT_EQ(b.home.go(), b.goTo("usr/local"));
}

TEST(Browser, ZoomShowsSubtreeKeepsFullPath) {
    Browser b;
    ASSERT_TRUE(b.started());
    b.tmux->keys("z");
    ASSERT_TRUE(b.tmux->waitFor("<alpha>-+- one"));
    // When zoomed, the current directory is drawn from column 0 of the top row, and its second
    // child sits under the + in column 8. The path row still shows the full path.
    EXPECT_EQ(b.tmux->row(0), "<alpha>-+- one");
    EXPECT_EQ(b.tmux->row(1), "        `- two");
    b.tmux->keys("l");
    b.tmux->keys("j");
    ASSERT_TRUE(b.tmux->waitFor("\n" + b.home.home + "/proj/alpha/two\n")) << b.tmux->screen();
    b.tmux->keys("Enter");
    ASSERT_TRUE(b.ended());
    EXPECT_EQ(b.home.go(), b.goTo("proj/alpha/two"));
}

TEST(Browser, HelpPages) {
    // 26 rows are enough for the help pages; the default 24 are not, as the second half of the
    // test shows.
    Browser b("proj/alpha", 80, 26);
    ASSERT_TRUE(b.started());
    b.tmux->keys(":");
    const char *pages[] = {
        "NAVIGATE MODE:", "SEARCH MODE with wildcard and subdir support:", "ZOOMING:"};
    for (const char *p : pages) {
        ASSERT_TRUE(b.tmux->waitFor(p)) << b.tmux->screen();
        EXPECT_NE(b.tmux->screen().find("Press any key."), std::string::npos);
        // Any key turns the page, and after the third page it brings the tree back.
        b.tmux->keys("x");
    }
    ASSERT_TRUE(b.tmux->waitFor("<alpha>"));

    Browser small;
    ASSERT_TRUE(small.started());
    small.tmux->keys(":");
    // At 24 rows there are 21 above the rule, which is not more than 21, so a message replaces the
    // help. A key returns to the tree from here too.
    ASSERT_TRUE(small.tmux->waitFor("Screenheight must be > 21 for help"));
    small.tmux->keys("x");
    ASSERT_TRUE(small.tmux->waitFor("<alpha>"));
}

TEST(Browser, AbortKeysLeaveEmptyGoScript) {
    // Each key ends its run, so each needs a new browser. Status 1 goes with a go script holding
    // just a newline, so no cd takes place.
    for (const char *k : {"q", "Escape", "C-c", "C-q", "C-x"}) {
        Browser b;
        ASSERT_TRUE(b.started());
        b.tmux->keys(k);
        ASSERT_TRUE(b.ended(1)) << k << b.tmux->screen();
        EXPECT_EQ(b.home.go(), "\n") << k;
    }
}

TEST(Browser, LettersArePatternInSearchMode) {
    Browser b;
    ASSERT_TRUE(b.started());
    // In navigate mode q would end the run; here it joins the pattern. No test directory name
    // contains it, so the cursor stays on proj/alpha, which Enter then selects.
    b.tmux->text("/q");
    ASSERT_TRUE(b.tmux->waitFor("Search: /q"));
    b.tmux->keys("C-c");  // leaves search mode only
    ASSERT_TRUE(b.started());
    b.tmux->keys("Enter");
    ASSERT_TRUE(b.ended());
    EXPECT_EQ(b.home.go(), b.goTo("proj/alpha"));
}

TEST(Browser, ResizeRedraws) {
    Browser b;
    ASSERT_TRUE(b.started());
    b.tmux->tmux({"resize-window", "-x", "100", "-y", "30"});
    // The old 80-column rule cannot satisfy this wait, so it passes only once the screen is
    // redrawn at the new width. The rule then sits on row 27 of 30 and the path on row 28.
    ASSERT_TRUE(b.tmux->waitFor(std::string(100, '-'))) << b.tmux->screen();
    EXPECT_EQ(b.tmux->row(27), std::string(100, '-'));
    EXPECT_EQ(b.statusPath(30), b.home.home + "/proj/alpha");
    // Moving and selecting after the resize shows that the cursor was kept and keys still work,
    // not just that the screen was repainted.
    b.tmux->keys("l");
    ASSERT_TRUE(b.tmux->waitFor("\n" + b.home.home + "/proj/alpha/one\n"));
    b.tmux->keys("Enter");
    ASSERT_TRUE(b.ended());
    EXPECT_EQ(b.home.go(), b.goTo("proj/alpha/one"));
}

}  // namespace
