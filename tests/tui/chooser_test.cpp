/* The full-screen chooser run for real: zub with a fragment that matches many directories,
 * inside tmux, in a temporary home whose tree file lists directories made for the test. */
#include <gtest/gtest.h>
#include <time.h>

#include <functional>
#include <memory>

#include "harness.h"
#include "tmux.h"

namespace {

const char *const prompt = "Please choose one (<Enter> to abort):";
const char *const done = "ZUB-DONE:";

using zubtest::goScript;

// zub with the arguments in a detached tmux, in home, with only home's environment.
std::string zubCommand(const zubtest::ZubHome &home, const std::string &args,
                       const std::string &term = "screen") {
    return zubtest::zubCommand(home, home.home, term, args, done);
}

// A full ring of four directories slot0 .. slot3 in home's stack, the newest in slot 1 and
// the current one slot 0: shown as slots 2, 3, 0, 1 from the top.
void writeRing(const zubtest::ZubHome &home, std::string slot[4]) {
    std::string stack = "1 0\n";
    for (int i = 0; i < 4; i++) {
        slot[i] = home.home + "/slot" + std::to_string(i);
        zubtest::make_dirs(slot[i]);
        stack += slot[i] + "\n";
    }
    zubtest::write_file(home.file("stack.zub"), stack);
}

struct Chooser {
    zubtest::ZubHome home;
    std::unique_ptr<zubtest::Tmux> tmux;

    /* 30 directories proj01/src .. proj30/src, all perfect matches of "src". prepare may
     * change the home before zub starts. */
    explicit Chooser(int width = 80, int height = 24, const std::string &options = "",
                     const std::string &term = "screen",
                     const std::function<void(Chooser &)> &prepare = nullptr) {
        std::string list;
        for (int i = 1; i <= 30; i++) {
            std::string dir = path(i);
            zubtest::make_dirs(dir);
            list += dir + "\n";
        }
        zubtest::write_file(home.file("treedata.zub"), list);
        if (prepare) prepare(*this);
        tmux.reset(new zubtest::Tmux(zubCommand(home, options + " src", term), width, height));
    }
    std::string path(int i) const {
        char name[32];
        snprintf(name, sizeof name, "/proj%02d/src", i);
        return home.home + name;
    }
    /* The go script that changes to entry i (from 1). */
    std::string goTo(int i) const { return goScript(path(i)); }
    /* The run has ended with status (0: a choice was made, 1: left without one). */
    ::testing::AssertionResult ended(int status = 0) {
        return tmux->waitFor(std::string(done) + std::to_string(status));
    }
};

TEST(Chooser, OpensOnTheLastPageAndALetterChooses) {
    Chooser c;
    ASSERT_TRUE(c.tmux->waitFor(prompt));
    // 21 rows of list: entries 10 .. 30, the last on the row above the input area.
    EXPECT_EQ("a " + c.path(10), c.tmux->row(0));
    EXPECT_EQ("u " + c.path(30), c.tmux->row(20));
    EXPECT_EQ(std::string(51, ' ') + "w=up x=down ?=help  Page 2/2", c.tmux->row(21));
    EXPECT_EQ("Perfect match for 30 directories.", c.tmux->row(22));
    EXPECT_EQ(prompt, c.tmux->row(23));
    c.tmux->keys("w");
    ASSERT_TRUE(c.tmux->waitFor("Page 1/2"));
    EXPECT_EQ("a " + c.path(1), c.tmux->row(12));  // nine entries on the bottom nine rows
    EXPECT_EQ("", c.tmux->row(11));
    c.tmux->keys("x");
    ASSERT_TRUE(c.tmux->waitFor("Page 2/2"));
    c.tmux->keys("c");
    ASSERT_TRUE(c.ended());
    EXPECT_EQ(c.goTo(12), c.home.go());
}

TEST(Chooser, NumbersTakeTwoDigits) {
    Chooser c(80, 24, "-N");
    ASSERT_TRUE(c.tmux->waitFor(prompt));
    EXPECT_EQ(" 1 " + c.path(10), c.tmux->row(0));
    EXPECT_EQ("21 " + c.path(30), c.tmux->row(20));
    c.tmux->text("1");
    ASSERT_TRUE(c.tmux->waitFor(std::string(prompt) + " 1"));
    c.tmux->text("2");
    ASSERT_TRUE(c.ended());
    EXPECT_EQ(c.goTo(21), c.home.go());
}

TEST(Chooser, AbortKeysWriteAnEmptyGoScript) {
    for (const char *key : {"Escape", "C-c", "Enter"}) {
        Chooser c;
        ASSERT_TRUE(c.tmux->waitFor(prompt)) << key;
        c.tmux->keys(key);
        ASSERT_TRUE(c.ended(1)) << key;
        EXPECT_EQ("\n", c.home.go()) << key;
    }
}

TEST(Chooser, HelpAndItsShortForm) {
    struct {
        int height;
        const char *first, *last;
    } cases[] = {
        {20, "w or <Up>         Page Up.", "Press any key."},
        {19, "Screenheight must be > 20 for help.", "Screenheight must be > 20 for help."},
    };
    for (const auto &h : cases) {
        Chooser c(80, h.height);
        ASSERT_TRUE(c.tmux->waitFor(prompt));
        c.tmux->keys("?");
        ASSERT_TRUE(c.tmux->waitFor(h.last));
        EXPECT_EQ(h.first, c.tmux->row(0));
        if (h.height == 20) {
            EXPECT_EQ("<Enter>           Abort.", c.tmux->row(9));
            EXPECT_EQ("/                 Filter the list as you type.", c.tmux->row(10));
            EXPECT_EQ("", c.tmux->row(11));
            EXPECT_EQ("Press any key.", c.tmux->row(12));
        }
        c.tmux->keys("q");  // any key goes back to the list
        ASSERT_TRUE(c.tmux->waitFor("a " + c.path(30 - (h.height - 3) + 1)));
        c.tmux->keys("Escape");
        ASSERT_TRUE(c.ended(1));
    }
}

TEST(Chooser, ResizeRedrawsWithTheNewPageSize) {
    Chooser c;
    ASSERT_TRUE(c.tmux->waitFor("Page 2/2"));
    c.tmux->resize(80, 13);  // ten rows of list
    ASSERT_TRUE(c.tmux->waitFor("Page 3/3"));
    EXPECT_EQ("a " + c.path(21), c.tmux->row(0));
    EXPECT_EQ("j " + c.path(30), c.tmux->row(9));
    c.tmux->resize(80, 3);  // no room for a list: nothing is drawn, nothing breaks
    c.tmux->resize(60, 30);
    ASSERT_TRUE(c.tmux->waitFor("Page 2/2"));
    EXPECT_EQ("a " + c.path(9), c.tmux->row(5));
    c.tmux->keys("b");
    ASSERT_TRUE(c.ended());
    EXPECT_EQ(c.goTo(10), c.home.go());
}

TEST(Chooser, UnknownTerminalFallsBackToTheNumberedList) {
    Chooser c(80, 40, "", "dumb-unknown");
    ASSERT_TRUE(c.tmux->waitFor(std::string("\nPerfect match for 30 directories.\n") + prompt));
    std::string screen = c.tmux->screen();
    EXPECT_NE(std::string::npos,
              screen.find("Zub: warning: Error opening terminal, falling back to stdout "
                          "interface.\n1  " +
                          c.path(1) + "\n"))
        << screen;
    EXPECT_NE(std::string::npos, screen.find("30  " + c.path(30) +
                                             "\n\nPerfect match for 30 "
                                             "directories.\n"))
        << screen;
    c.tmux->text("2");
    c.tmux->keys("Enter");
    ASSERT_TRUE(c.ended());
    EXPECT_EQ(c.goTo(2), c.home.go());
}

TEST(Chooser, AThreeLineTerminalFallsBackToTheNumberedList) {
    zubtest::TempDir errors;
    Chooser c(80, 3, "2>'" + errors.path + "/err'");
    ASSERT_TRUE(c.tmux->waitFor(prompt));
    EXPECT_EQ("Zub: error: screen height must be larger than 3 lines.\n",
              zubtest::read_file(errors.path + "/err"));
    c.tmux->text("2");
    c.tmux->keys("Enter");
    ASSERT_TRUE(c.ended());
    EXPECT_EQ(c.goTo(2), c.home.go());
}

}  // namespace

namespace {

TEST(Chooser, TheStackOldestFirstWithTheCurrentEntryMarked) {
    zubtest::ZubHome home;
    std::string slot[4];
    writeRing(home, slot);
    zubtest::Tmux tmux(zubCommand(home, "-z 4 ="), 80, 24);
    ASSERT_TRUE(tmux.waitFor("d " + slot[1]));
    EXPECT_EQ("a " + slot[2], tmux.row(17));
    EXPECT_EQ("b " + slot[3], tmux.row(18));
    EXPECT_EQ("c " + slot[0] + " *", tmux.row(19));
    EXPECT_EQ("d " + slot[1], tmux.row(20));
    EXPECT_EQ("", tmux.row(22));  // no heading for the stack
    tmux.keys("d");
    ASSERT_TRUE(tmux.waitFor(std::string(done) + "0"));
    EXPECT_EQ(goScript(slot[1]), home.go());
    EXPECT_EQ(zubtest::read_file(home.file("stack.zub")).substr(0, 4), "1 1\n");
}

}  // namespace

namespace {

/* 300 directories p001/src .. p300/src and one more, Needle-Eye/src: 301 perfect matches
 * of "src", 15 pages of them. */
struct Crowd {
    zubtest::ZubHome home;
    std::unique_ptr<zubtest::Tmux> tmux;
    std::string needle = home.home + "/Needle-Eye/src";

    Crowd() {
        std::string list = needle + "\n";
        zubtest::make_dirs(needle);
        for (int i = 1; i <= 300; i++) {
            char name[32];
            snprintf(name, sizeof name, "/p%03d/src", i);
            zubtest::make_dirs(home.home + name);
            list += home.home + name + "\n";
        }
        zubtest::write_file(home.file("treedata.zub"), list);
        tmux.reset(new zubtest::Tmux(zubCommand(home, "src"), 80, 24));
    }
    ::testing::AssertionResult ended(int status = 0) {
        return tmux->waitFor(std::string(done) + std::to_string(status));
    }
};

TEST(ChooserFilter, AFewLettersFindOneOfHundredsAndItsLabelPicksIt) {
    Crowd c;
    ASSERT_TRUE(c.tmux->waitFor("Perfect match for 301 directories."));
    EXPECT_NE(std::string::npos, c.tmux->row(21).find("Page 15/15"));
    c.tmux->text("/");
    ASSERT_TRUE(c.tmux->waitFor("Filter:"));  // capture-pane drops the blank after it
    c.tmux->text("needle");                   // letters are folded as in a search
    ASSERT_TRUE(c.tmux->waitFor("Perfect match for 1 directories."));
    EXPECT_EQ("Filter: needle", c.tmux->row(23));
    EXPECT_EQ("a " + c.needle, c.tmux->row(20));
    EXPECT_EQ("", c.tmux->row(19));
    EXPECT_NE(std::string::npos, c.tmux->row(21).find("Page 1/1"));
    c.tmux->keys("Enter");  // keeps the one entry; the prompt is back
    ASSERT_TRUE(c.tmux->waitFor(prompt));
    EXPECT_EQ("Perfect match for 1 directories.  Filter: needle", c.tmux->row(22));
    c.tmux->keys("a");
    ASSERT_TRUE(c.ended());
    EXPECT_EQ(goScript(c.needle), c.home.go());
}

TEST(ChooserFilter, EscRestoresTheWholeList) {
    Crowd c;
    ASSERT_TRUE(c.tmux->waitFor(prompt));
    c.tmux->text("/p00");
    ASSERT_TRUE(c.tmux->waitFor("Perfect match for 9 directories."));
    EXPECT_EQ("a " + c.home.home + "/p001/src", c.tmux->row(12));
    c.tmux->keys("Escape");
    ASSERT_TRUE(c.tmux->waitFor("Perfect match for 301 directories."));
    EXPECT_EQ(prompt, c.tmux->row(23));
    EXPECT_NE(std::string::npos, c.tmux->row(21).find("Page 15/15"));
    c.tmux->keys("a");  // the labels are the whole list's again
    ASSERT_TRUE(c.ended());
    EXPECT_EQ(goScript(c.home.home + "/p280/src"), c.home.go());
}

TEST(ChooserFilter, AFilterMatchingNothingShowsNoneAndTheChooserStays) {
    Crowd c;
    ASSERT_TRUE(c.tmux->waitFor(prompt));
    c.tmux->text("/p3x");
    ASSERT_TRUE(c.tmux->waitFor("Perfect match for 0 directories."));
    for (int r = 0; r < 21; r++) EXPECT_EQ("", c.tmux->row(r)) << "row " << r;
    c.tmux->keys("Enter");
    ASSERT_TRUE(c.tmux->waitFor(prompt));
    EXPECT_EQ(std::string::npos, c.tmux->screen().find(done));
    c.tmux->keys("a");  // no entry to pick
    c.tmux->text("/");  // the text is kept; taking a key back finds p300 again
    ASSERT_TRUE(c.tmux->waitFor("Filter: p3x"));
    c.tmux->keys("BSpace");
    ASSERT_TRUE(c.tmux->waitFor("Perfect match for 1 directories."));
    EXPECT_EQ("a " + c.home.home + "/p300/src", c.tmux->row(20));
    c.tmux->text("x");
    ASSERT_TRUE(c.tmux->waitFor("Perfect match for 0 directories."));
    c.tmux->keys("Enter");
    ASSERT_TRUE(c.tmux->waitFor(prompt));
    c.tmux->keys("Enter");  // leaves without a choice
    ASSERT_TRUE(c.ended(1));
    EXPECT_EQ("\n", c.home.go());
}

TEST(ChooserFilter, TheStackNarrowedPicksTheRightSlot) {
    zubtest::ZubHome home;
    std::string slot[4];
    writeRing(home, slot);
    zubtest::Tmux tmux(zubCommand(home, "-z 4 ="), 80, 24);
    // Slots 2, 3, 0, 1 from the top; the filter keeps 3 and 0.
    ASSERT_TRUE(tmux.waitFor("d " + slot[1]));
    tmux.text("/slot[03]");
    ASSERT_TRUE(tmux.waitFor("b " + slot[0] + " *"));
    EXPECT_EQ("a " + slot[3], tmux.row(19));
    EXPECT_EQ("", tmux.row(18));
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.waitFor(prompt));
    EXPECT_EQ("Filter: slot[03]", tmux.row(22));
    tmux.keys("a");
    ASSERT_TRUE(tmux.waitFor(std::string(done) + "0"));
    EXPECT_EQ(goScript(slot[3]), home.go());
    EXPECT_EQ("1 3\n", zubtest::read_file(home.file("stack.zub")).substr(0, 4));
}

TEST(Chooser, RankedByUseTheBestIsNearestThePrompt) {
    Chooser c(80, 24, "", "screen", [](Chooser &self) {
        std::string now = std::to_string((long long)time(nullptr));
        zubtest::write_file(
            self.home.file("visits.zub"),
            "2\t" + now + "\t" + self.path(20) + "\n3\t" + now + "\t" + self.path(5) + "\n");
        self.home.env["ZUBORDER"] = "frecent";
    });
    // Less than twice the next one's score: no clear leader, so the chooser opens.
    ASSERT_TRUE(c.tmux->waitFor(prompt));
    // The others in their order above the visited ones, the best on the last row.
    EXPECT_EQ("a " + c.path(11), c.tmux->row(0));
    EXPECT_EQ("s " + c.path(30), c.tmux->row(18));
    EXPECT_EQ("t " + c.path(20), c.tmux->row(19));
    EXPECT_EQ("u " + c.path(5), c.tmux->row(20));
    c.tmux->keys("u");
    ASSERT_TRUE(c.ended());
    EXPECT_EQ(c.goTo(5), c.home.go());
    // The choice counts as the fourth visit.
    std::string visits = zubtest::read_file(c.home.file("visits.zub"));
    size_t second = visits.find('\n') + 1;
    EXPECT_EQ(visits.substr(second, 2), "4\t");
    EXPECT_EQ(visits.substr(visits.size() - c.path(5).size() - 2), "\t" + c.path(5) + "\n");
}

// The looser try's matches get a count line of their own.
TEST(Chooser, LooserMatchesAreNamedSo) {
    zubtest::ZubHome home;
    std::string list;
    for (const char *d : {"/engine/vulkan/shaders", "/old/vulkan/shaders"}) {
        zubtest::make_dirs(home.home + d);
        list += home.home + d + "\n";
    }
    zubtest::write_file(home.file("treedata.zub"), list);
    zubtest::Tmux tmux(zubCommand(home, "vulk/shad"), 80, 24);
    ASSERT_TRUE(tmux.waitFor(prompt));
    EXPECT_EQ("Loose match for 2 directories.", tmux.row(22));
    EXPECT_EQ("b " + home.home + "/old/vulkan/shaders", tmux.row(20));
    tmux.keys("b");
    ASSERT_TRUE(tmux.waitFor(std::string(done) + "0"));
    EXPECT_EQ(goScript(home.home + "/old/vulkan/shaders"), home.go());
}

}  // namespace
