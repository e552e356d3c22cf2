// Ranking by use (ZUBORDER=frecent): which runs count visits in visits.zub, how the counts
// order the matches the choosers get, and the visited directories found without a rescan.
// Without the variable every byte stays as it was.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>

#include "harness.h"

using namespace zubtest;

namespace {

// Each test starts with three directories in the tree file and two under fresh/ that exist on disk
// but are not listed, so a result from fresh/ can come from visits.zub alone.
class Ranking : public ::testing::Test {
   protected:
    ZubHome h;
    std::string root;

    void SetUp() override {
        root = h.dir.path + "/disk";
        for (const char *d : {"a/src", "b/src", "c/src", "fresh/src", "fresh/newone"})
            make_dirs(root + "/" + d);
        // fresh/ was made after the last scan.
        write_file(h.file("treedata.zub"), lines({"a/src", "b/src", "c/src"}));
    }
    // Sets ZUBORDER for this one run and takes it out again, so a plain h.run() afterwards is a
    // run without ranking. Tests mix the two to compare them.
    RunResult ranked(const std::vector<std::string> &args, const std::string &input = "",
                     const std::string &cwd = "") {
        h.env["ZUBORDER"] = "frecent";
        RunResult r = h.run(args, input, cwd);
        h.env.erase("ZUBORDER");
        return r;
    }
    // The counts of visits.zub by path; the times are checked to be numbers.
    std::map<std::string, std::string> counts() const {
        std::map<std::string, std::string> out;
        std::istringstream in(read_file(h.file("visits.zub")));
        std::string line;
        while (std::getline(in, line)) {
            // A line is count, tab, time, tab, path. With no tab at all, tab1 is npos and tab1 + 1
            // wraps to 0, so the second search fails too and the line is reported instead of being
            // cut at a wrong place.
            size_t tab1 = line.find('\t'), tab2 = line.find('\t', tab1 + 1);
            EXPECT_NE(tab2, std::string::npos) << line;
            if (tab2 == std::string::npos) continue;
            EXPECT_GT(std::stoll(line.substr(tab1 + 1, tab2 - tab1 - 1)), 0) << line;
            out[line.substr(tab2 + 1)] = line.substr(0, tab1);
        }
        return out;
    }
    std::string lines(const std::vector<std::string> &rel) const {
        std::string out;
        for (const auto &r : rel) out += root + "/" + r + "\n";
        return out;
    }
    // What -o prints for perfect matches, up to the prompt. The prompt ends without a line break,
    // so a test that answers it appends the "-> " line directly.
    std::string numbered(const std::vector<std::string> &rel) const {
        std::string out;
        for (size_t i = 0; i < rel.size(); i++)
            out += std::to_string(i + 1) + "  " + root + "/" + rel[i] + "\n";
        return out + "\nPerfect match for " + std::to_string(rel.size()) +
               " directories.\nPlease choose one (<Enter> to abort): ";
    }
};

TEST_F(Ranking, ThreeVisitsPutADirectoryFirstOnlyWhenAskedFor) {
    const std::vector<std::vector<std::string>> listings = {{"-od", "src"}, {"-o", "src"}};
    std::vector<RunResult> before;
    // The listings are recorded before any visit exists; the loop at the end compares against them
    // once visits.zub has counts. The "\n" is the Enter that aborts the -o chooser.
    for (const auto &args : listings) before.push_back(h.run(args, "\n"));
    EXPECT_EQ(before[0].out, lines({"a/src", "b/src", "c/src"}));
    EXPECT_EQ(before[1].out, numbered({"a/src", "b/src", "c/src"}));

    for (int i = 0; i < 3; i++) {
        RunResult r = ranked({"c/src"});
        ASSERT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "-> " + root + "/c/src\n");
    }
    EXPECT_EQ(counts(), (std::map<std::string, std::string>{{root + "/c/src", "3"}}));
    // One visit of b/src: ranked after c/src, before the unvisited a/src.
    ASSERT_EQ(ranked({"b/src"}).status, 0);

    EXPECT_EQ(ranked({"-od", "src"}).out, lines({"c/src", "b/src", "a/src"}));
    // Answer 1 now means c/src, since the numbers follow the ranked order. The choice is itself a
    // visit, so the count goes from 3 to 4, while the -od listing before it added none.
    RunResult chosen = ranked({"-o", "src"}, "1\n");
    EXPECT_EQ(chosen.status, 0);
    EXPECT_EQ(chosen.out, numbered({"c/src", "b/src", "a/src"}) + "-> " + root + "/c/src\n");
    EXPECT_EQ(counts()[root + "/c/src"], "4");

    // Unset, or any other value: the listings of before, byte for byte.
    for (const char *value : {"", "FRECENT", "frecent "}) {
        for (size_t i = 0; i < listings.size(); i++) {
            // The empty string stands for the unset case: the variable is not set at all then,
            // rather than set to an empty value.
            if (*value) h.env["ZUBORDER"] = value;
            RunResult r = h.run(listings[i], "\n");
            h.env.erase("ZUBORDER");
            EXPECT_EQ(r.out, before[i].out) << "ZUBORDER=" << value;
            EXPECT_EQ(r.err, before[i].err) << "ZUBORDER=" << value;
            EXPECT_EQ(r.status, before[i].status) << "ZUBORDER=" << value;
        }
    }
}

TEST_F(Ranking, JustGoStillTakesTheNextAfterTheCurrentDirectory) {
    for (int i = 0; i < 3; i++) ASSERT_EQ(ranked({"c/src"}).status, 0);
    // By visits c/src would come first, but from a/src the step goes to b/src, the next by name.
    // Ranking must not change the -j order, or repeated steps could skip matches or return to the
    // same ones.
    RunResult r = ranked({"-j", "src"}, "", root + "/a/src");
    EXPECT_EQ(r.status, 0);
    std::string quoted = "\"" + root + "/b/src\"\n";
    for (char &c : quoted)
        if (c == '/') c = '\\';
    EXPECT_EQ(r.out, quoted);
}

// A directory scoring twice every other match's, or the only one entered, is taken at once;
// anything less, the setting, -p and the listings on standard output keep the chooser.
TEST_F(Ranking, AClearLeaderIsTakenWithoutAsking) {
    const std::string now = std::to_string((long long)time(nullptr));
    // c/src entered c times, b/src b times (none: no line), both just now.
    auto visits = [&](int c, int b) {
        std::string text = std::to_string(c) + "\t" + now + "\t" + root + "/c/src\n";
        if (b > 0) text += std::to_string(b) + "\t" + now + "\t" + root + "/b/src\n";
        write_file(h.file("visits.zub"), text);
    };
    const std::string terminal =
        "Zub: warning: Error opening terminal, falling back to stdout interface.\n";
    const struct {
        const char *what;
        int c, b;
        const char *arg;
    } leads[] = {
        {"twice the next", 5, 2, "src"},
        {"twice the next, a wild match", 5, 2, "sr"},
        {"the only one entered, once", 1, 0, "src"},
        {"four against one", 4, 1, "src"},
    };
    for (const auto &c : leads) {
        visits(c.c, c.b);
        RunResult r = ranked({c.arg});
        EXPECT_EQ(r.status, 0) << c.what;
        EXPECT_EQ(r.out, "-> " + root + "/c/src\n") << c.what;
        EXPECT_EQ(r.err, "") << c.what;
        EXPECT_EQ(h.go(), cd_script(root + "/c/src")) << c.what;
        EXPECT_EQ(counts()[root + "/c/src"], std::to_string(c.c + 1)) << c.what;
    }

    const struct {
        const char *what;
        int c, b;
        std::map<std::string, std::string> env;
        std::vector<std::string> args;
        std::string err;
    } asks[] = {
        {"less than twice the next", 5, 3, {}, {"src"}, terminal},
        {"two used alike", 6, 6, {}, {"src"}, terminal},
        {"the setting", 5, 1, {{"ZUBASK", "always"}}, {"src"}, terminal},
        {"the option", 5, 1, {}, {"-p", "src"}, terminal},
        {"the list on standard output", 5, 1, {}, {"-o", "src"}, ""},
    };
    for (const auto &c : asks) {
        visits(c.c, c.b);
        for (const auto &kv : c.env) h.env[kv.first] = kv.second;
        RunResult r = ranked(c.args, "\n");
        for (const auto &kv : c.env) h.env.erase(kv.first);
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_EQ(r.err, c.err) << c.what;
        // Equal scores keep the sorted order.
        EXPECT_EQ(r.out, c.c == c.b ? numbered({"b/src", "c/src", "a/src"})
                                    : numbered({"c/src", "b/src", "a/src"}))
            << c.what;
        EXPECT_EQ(h.go(), "\n") << c.what;
    }
    // From the leader itself the chooser opens: another match is wanted.
    visits(5, 1);
    RunResult here = ranked({"src"}, "\n", root + "/c/src");
    EXPECT_EQ(here.status, 1);
    EXPECT_EQ(here.err, terminal);
    EXPECT_EQ(here.out, numbered({"c/src", "b/src", "a/src"}));
    // Another value of the setting lets the leader decide.
    visits(5, 1);
    h.env["ZUBASK"] = "ALWAYS";
    EXPECT_EQ(ranked({"src"}).out, "-> " + root + "/c/src\n");
    h.env.erase("ZUBASK");

    // Without ranking, the chooser of before, in sorted order.
    RunResult off = h.run({"src"}, "\n");
    EXPECT_EQ(off.status, 1);
    EXPECT_EQ(off.err, terminal);
    EXPECT_EQ(off.out, numbered({"a/src", "b/src", "c/src"}));
}

TEST_F(Ranking, JustGoFromOutsideTakesTheBestRanked) {
    // Twice: the unranked run below counts its visit of a/src too.
    for (int i = 0; i < 2; i++) ASSERT_EQ(ranked({"b/src"}).status, 0);
    std::string a = "\"" + root + "/a/src\"\n", b = "\"" + root + "/b/src\"\n";
    for (std::string *q : {&a, &b})
        for (char &c : *q)
            if (c == '/') c = '\\';
    EXPECT_EQ(h.run({"-j", "src"}).out, a);
    EXPECT_EQ(ranked({"-j", "src"}).out, b);
    // From one of the matches the cycle keeps the sorted order: from the last, the first.
    EXPECT_EQ(ranked({"-j", "src"}, "", root + "/c/src").out, a);
}

TEST_F(Ranking, VisitsAreCountedWhenRankingIsOnOrTheFileExists) {
    // Never asked for: no file appears, not even a lock beside it.
    ASSERT_EQ(h.run({"c/src"}).status, 0);
    EXPECT_FALSE(file_exists(h.file("visits.zub")));
    EXPECT_FALSE(file_exists(h.file("visits.zub.lock")));
    // A listing is no visit.
    ASSERT_EQ(ranked({"-od", "c/src"}).status, 0);
    EXPECT_FALSE(file_exists(h.file("visits.zub")));

    ASSERT_EQ(ranked({"c/src"}).status, 0);
    // Once the file is there, a run without ranking keeps it up to date.
    ASSERT_EQ(h.run({"c/src"}).status, 0);
    // A jump with -c counts like one found by search. Together with the two runs to c/src, one
    // ranked and one plain, this gives the counts 2 and 1 below.
    ASSERT_EQ(h.run({"-c", root + "/a/src"}).status, 0);
    EXPECT_EQ(counts(),
              (std::map<std::string, std::string>{{root + "/c/src", "2"}, {root + "/a/src", "1"}}));
}

// A visits file that is a link to the user's own file elsewhere (dotfiles kept together) is
// read and rewritten through the link: the link stays, its target keeps every entry, and the
// ranking sees them.
TEST_F(Ranking, AVisitsFileLinkedToAFileOfOurOwnIsReadThroughTheLink) {
    const std::string kept = h.dir.path + "/dotfiles/visits.zub";
    make_dirs(h.dir.path + "/dotfiles");
    write_file(kept, "50\t1700000000\t" + root + "/b/src\n");
    ASSERT_EQ(symlink(kept.c_str(), h.file("visits.zub").c_str()), 0);
    h.env["ZUB_VISIT"] = root + "/a/src";
    ASSERT_EQ(h.run({}).status, 0);
    h.env.erase("ZUB_VISIT");
    struct stat st;
    ASSERT_EQ(lstat(h.file("visits.zub").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(counts(), (std::map<std::string, std::string>{{root + "/b/src", "50"},
                                                            {root + "/a/src", "1"}}));
    RunResult r = ranked({"-o", "src"}, "\n");
    EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1), "1  " + root + "/b/src\n") << r.out;
}

// A visits file that is there but cannot be read is left as it is: rewritten from nothing,
// it would lose every entry. The run says so and fails.
TEST_F(Ranking, AVisitsFileThatCannotBeReadIsNotRewritten) {
    const std::string before = "5\t1700000000\t" + root + "/b/src\n";
    write_file(h.file("visits.zub"), before);
    chmod(h.file("visits.zub").c_str(), 0200);
    h.env["ZUB_VISIT"] = root + "/a/src";
    std::vector<std::string> argv = geteuid() == 0 ? as_user(65534) : std::vector<std::string>{};
    if (geteuid() == 0) {
        // The other user runs in a home of theirs, as its owner.
        ASSERT_EQ(run_program({"/bin/chown", "-R", "65534:65534", h.dir.path}, {}).status, 0);
        chmod(h.dir.path.c_str(), 0755);
    }
    argv.push_back(ZUB_BINARY);
    RunResult r = run_program(argv, h.env, "", h.home);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Zub: error: Permission denied to open file " + h.file("visits.zub") + "\n");
    chmod(h.file("visits.zub").c_str(), 0600);
    EXPECT_EQ(read_file(h.file("visits.zub")), before);
}

TEST_F(Ranking, VisitedDirectoriesOutsideTheTreeFileAreFound) {
    // The shell hook's report of a plain cd.
    h.env["ZUB_VISIT"] = root + "/fresh/src";
    ASSERT_EQ(h.run({}).status, 0);
    h.env["ZUB_VISIT"] = root + "/fresh/newone";
    ASSERT_EQ(h.run({}).status, 0);
    h.env.erase("ZUB_VISIT");

    for (const char *arg : {"newone", "fre/ewo"}) {
        RunResult without = h.run({arg});
        EXPECT_EQ(without.status, 1) << arg;
        EXPECT_EQ(without.err, no_match(arg)) << arg;
    }
    EXPECT_EQ(h.run({"-od", "src"}).out, lines({"a/src", "b/src", "c/src"}));

    const struct {
        const char *what;
        std::map<std::string, std::string> env;
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {"perfect, visited first",
         {},
         {"-od", "src"},
         lines({"fresh/src", "a/src", "b/src", "c/src"})},
        {"the only match", {}, {"-od", "newone"}, lines({"fresh/newone"})},
        {"path part", {}, {"-od", "fresh/src"}, lines({"fresh/src"})},
        {"wild", {}, {"-od", "newo"}, lines({"fresh/newone"})},
        {"wildcard", {}, {"-od", "n?wone"}, lines({"fresh/newone"})},
        {"looser", {}, {"-od", "fre/ewo"}, lines({"fresh/newone"})},
        {"case ignored", {}, {"-od", "NEWONE"}, lines({"fresh/newone"})},
        {"case regarded", {}, {"+i", "-od", "NEWONE"}, ""},
        {"banned", {{"ZUBBAN", root + "/fresh"}}, {"-od", "newone"}, ""},
        {"filtered out", {{"ZUBFILTER", "nothing"}}, {"-od", "newone"}, ""},
        {"filtered in", {{"ZUBFILTER", "fresh"}}, {"-od", "src"}, lines({"fresh/src"})},
    };
    for (const auto &c : cases) {
        for (const auto &kv : c.env) h.env[kv.first] = kv.second;
        RunResult r = ranked(c.args);
        for (const auto &kv : c.env) h.env.erase(kv.first);
        EXPECT_EQ(r.out, c.out) << c.what;
        EXPECT_EQ(r.status, c.out.empty() ? 1 : 0) << c.what;
        EXPECT_EQ(r.err, "") << c.what;
    }

    // A visited directory the tree file holds too is listed once.
    write_file(h.file("treedata.zub"), lines({"a/src", "fresh/src"}));
    EXPECT_EQ(ranked({"-od", "src"}).out, lines({"fresh/src", "a/src"}));
}

TEST_F(Ranking, AVisitedDirectoryThatIsGoneIsForgottenWhenChosen) {
    make_dirs(root + "/gone");
    h.env["ZUB_VISIT"] = root + "/gone";
    ASSERT_EQ(h.run({}).status, 0);
    h.env.erase("ZUB_VISIT");
    // A second entry, so that the check at the end can tell the removal of one line from the loss
    // of the whole file.
    ASSERT_EQ(ranked({"b/src"}).status, 0);
    rmdir((root + "/gone").c_str());

    // Kept with -k, as the tree file's line would be.
    RunResult keep = ranked({"-k", "gone"});
    EXPECT_EQ(keep.out, "Zub: Cannot change to " + root + "/gone\n");
    EXPECT_EQ(counts().count(root + "/gone"), 1u);

    // Without -k the failed jump removes the entry. The message is the same, the go script is
    // empty, and b/src keeps its count; the search after it finds nothing more to offer.
    RunResult r = ranked({"gone"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Zub: Cannot change to " + root + "/gone\n");
    EXPECT_EQ(h.go(), "\n");
    EXPECT_EQ(counts(), (std::map<std::string, std::string>{{root + "/b/src", "1"}}));
    EXPECT_EQ(ranked({"-od", "gone"}).status, 1);
}

TEST_F(Ranking, TheVisitsFileSurvivesGarbageAndParallelRuns) {
    // One line is good, b/src with 2 visits. The others lack tabs, have a time or count that is no
    // number, or hold a relative path. The a/src line has the bad time "later", so a/src ranks as
    // unvisited, behind b/src and level with c/src.
    write_file(h.file("visits.zub"), std::string("garbage\n\n2\tlater\t") + root +
                                         "/a/src\nx\t1\t/y\n\x01\x02\n5\t1700000000\trelative\n" +
                                         "2\t1700000000\t" + root + "/b/src\n");
    EXPECT_EQ(ranked({"-od", "src"}).out, lines({"b/src", "a/src", "c/src"}));
    ASSERT_EQ(ranked({"c/src"}).status, 0);
    // Counting the visit to c/src rewrote the file without the bad lines; counts() would report
    // any line still lacking its two tabs.
    EXPECT_EQ(counts(),
              (std::map<std::string, std::string>{{root + "/b/src", "2"}, {root + "/c/src", "1"}}));

    std::vector<pid_t> children;
    for (int i = 0; i < 6; i++) {
        pid_t pid = fork();
        if (pid == 0) {
            int failed = 0;
            // j runs from 0 to 4, so a child visits a/src three times and c/src twice. The child
            // changes its own copy of the environment map, and a nonzero status from any run stays
            // in failed.
            for (int j = 0; j < 5; j++) failed |= ranked({j % 2 ? "c/src" : "a/src"}).status;
            // _exit ends the child without destructors or exit handlers, so cleaning up the
            // fixture and reporting the test stay with the parent.
            _exit(failed);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        // Starts at -1, which WIFEXITED does not accept, so a failing waitpid shows up as a failed
        // check.
        int status = -1;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // Six children add 6 * 3 = 18 visits to a/src and 6 * 2 = 12 to c/src, which had 1 already. A
    // lower number means that two runs read the same old count and one update was lost.
    EXPECT_EQ(counts(),
              (std::map<std::string, std::string>{
                  {root + "/a/src", "18"}, {root + "/b/src", "2"}, {root + "/c/src", "13"}}));
    EXPECT_EQ(ranked({"-od", "src"}).out, lines({"a/src", "c/src", "b/src"}));
}

}  // namespace
