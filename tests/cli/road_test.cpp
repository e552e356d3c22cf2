// The change-directory road run end to end: which directory a run goes to, what it prints,
// and the go script it leaves for the shell.
#include <gtest/gtest.h>

#include "harness.h"

using namespace zubtest;

namespace {

// Runs zub in a throwaway home against real directories on disk, then compares its output, exit
// status, go script and data files with exact expected text. SetUp makes the directories but no
// tree file, so a test states what the program knows by calling tree() before its first run. What
// one run leaves in the home is seen by the next run of the same test, so the order of runs within
// a test matters.
class Road : public ::testing::Test {
   protected:
    ZubHome h;
    std::string root;  // a directory tree of real directories, listed in the tree file

    void SetUp() override {
        root = h.dir.path + "/disk";
        for (const char *d : {"proj/src", "proj/src2", "old/src", "x/src2", "docs", "100%/real"})
            make_dirs(root + "/" + d);
    }
    // Overwrites the tree file with absolute paths in the order given, so a test can pass them
    // unsorted. It creates no directories, which lets a test list one that does not exist; an
    // empty string stands for the root itself.
    void tree(const std::vector<std::string> &rel) {
        std::string data;
        for (auto &r : rel) data += (r.empty() ? root : root + "/" + r) + "\n";
        write_file(h.file("treedata.zub"), data);
    }
};

TEST_F(Road, NoArgumentsGoesHome) {
    tree({"docs"});
    RunResult r = h.run({});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "-> " + h.home + "\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(h.go(), cd_script(h.home));
    // The header holds the index of the last entry and that of the current one, both counted from
    // zero, so a stack of one entry starts with "0 0".
    EXPECT_EQ(read_file(h.file("stack.zub")), "0 0\n" + h.home + "\n");
}

TEST_F(Road, SinglePerfectMatchWinsOverWildOnes) {
    // A wild match comes first in the file, so taking the first line that matches would fail here.
    tree({"x/src2", "proj/src", "proj/src2"});
    RunResult r = h.run({"src"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "-> " + root + "/proj/src\n");
    EXPECT_EQ(h.go(), cd_script(root + "/proj/src"));
}

TEST_F(Road, PlainChooserOffersSortedMatchesAndTakesTheAnswer) {
    tree({"proj/src", "old/src"});
    RunResult r = h.run({"-o", "src"}, "2\n");
    EXPECT_EQ(r.status, 0);
    // The prompt ends without a newline, so the "-> " line of the chosen directory follows it
    // directly. Answer 2 means proj/src because numbering follows the sorted list, not the tree
    // file, where proj/src is first.
    EXPECT_EQ(r.out, "1  " + root + "/old/src\n2  " + root +
                         "/proj/src\n\nPerfect match for 2 directories.\n"
                         "Please choose one (<Enter> to abort): -> " +
                         root + "/proj/src\n");
    EXPECT_EQ(h.go(), cd_script(root + "/proj/src"));
}

TEST_F(Road, WildMatchesAreOfferedWhenNoPerfectOne) {
    tree({"x/src2", "proj/src2"});
    RunResult r = h.run({"-o", "src"}, "\n");
    EXPECT_EQ(r.out, "1  " + root + "/proj/src2\n2  " + root +
                         "/x/src2\n\nWild match for 2 directories.\n"
                         "Please choose one (<Enter> to abort): ");
    EXPECT_EQ(h.go(), "\n");  // Enter aborts
}

TEST_F(Road, WithoutATerminalTheFullScreenChooserFallsBack) {
    tree({"proj/src", "old/src"});
    RunResult r = h.run({"src"}, "1\n");
    EXPECT_EQ(r.err, "Zub: warning: Error opening terminal, falling back to stdout interface.\n");
    EXPECT_EQ(r.out.substr(0, 3), "1  ");
    EXPECT_EQ(h.go(), cd_script(root + "/old/src"));
    // A known terminal type does not help when output goes to a pipe.
    h.env["TERM"] = "xterm";
    RunResult piped = h.run({"src"}, "2\n");
    EXPECT_EQ(piped.err,
              "Zub: warning: Error opening terminal, falling back to stdout interface.\n");
    EXPECT_EQ(piped.out.substr(0, 3), "1  ");
    EXPECT_EQ(h.go(), cd_script(root + "/proj/src"));
}

TEST_F(Road, DumpPrintsMatchesAndChangesNothing) {
    tree({"proj/src", "old/src", "docs"});
    RunResult r = h.run({"-od", "src"});
    EXPECT_EQ(r.out, root + "/old/src\n" + root + "/proj/src\n");
    EXPECT_EQ(h.go(), "\n");
    // A listing is not a change of directory, so nothing may be pushed on the stack.
    EXPECT_FALSE(file_exists(h.file("stack.zub")));

    // Even a single match is only printed with -od, not gone to.
    RunResult one = h.run({"-od", "docs"});
    EXPECT_EQ(one.out, root + "/docs\n");
}

TEST_F(Road, NoMatchGivesTheMessageAndTheEmptyGoScript) {
    tree({"docs"});
    write_file(h.file("zubgo.cmd"), "@echo off\ncd \"\\old\"\n");  // must not be repeated
    RunResult r = h.run({"nothing"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, no_match("nothing"));
    EXPECT_EQ(r.out, "");
    // The lone newline proves that the old script was overwritten; left in place, it would send
    // the shell to the previous target again.
    EXPECT_EQ(h.go(), "\n");

    RunResult dump = h.run({"-od", "nothing"});
    EXPECT_EQ(dump.err, "");
    EXPECT_EQ(dump.out, "");
}

TEST_F(Road, AnExistingDirectoryIsTakenWhenNothingMatches) {
    tree({"docs"});
    make_dirs(h.home + "/here/deep");
    RunResult r = h.run({"here/deep/"});
    // The printed path stays relative as typed, less its trailing slash, while the go script gets
    // the absolute path.
    EXPECT_EQ(r.out, "-> here/deep\n");
    EXPECT_EQ(h.go(), cd_script(h.home + "/here/deep"));

    // -c takes it before any tree file is read, even when the tree has a match.
    make_dirs(h.home + "/docs");
    RunResult direct = h.run({"-c", "docs"});
    EXPECT_EQ(direct.out, "-> docs\n");
    EXPECT_EQ(h.go(), cd_script(h.home + "/docs"));
}

TEST_F(Road, AVanishedDirectoryIsReportedAndRemovedFromTheTree) {
    tree({"docs", "gone", "gone/sub", "proj/src"});
    // The -k run has to come first: the run without it deletes the lines that this one expects to
    // find.
    RunResult keep = h.run({"-k", "gone"});
    EXPECT_EQ(keep.out, "Zub: Cannot change to " + root + "/gone\n");
    EXPECT_EQ(h.go(), "\n");
    EXPECT_NE(read_file(h.file("treedata.zub")).find("/gone\n"), std::string::npos);

    RunResult r = h.run({"gone"});
    EXPECT_EQ(r.out, "Zub: Cannot change to " + root + "/gone\n");
    // The line for gone/sub goes together with that of its parent, while unrelated lines keep
    // their order.
    EXPECT_EQ(read_file(h.file("treedata.zub")), root + "/docs\n" + root + "/proj/src\n");
    EXPECT_FALSE(file_exists(h.file("stack.zub")));
}

TEST_F(Road, GoScriptQuotingOfAwkwardNames) {
    tree({"100%/real"});
    h.run({"real"});
    EXPECT_EQ(h.go(), "@echo off\ncd " + go_quoted(root + "/100%/real") + "\n");
    // Checked apart from go_quoted, so the doubling is pinned even if that helper changes. In a
    // batch file a single % could start a variable expansion.
    EXPECT_NE(h.go().find("100%%"), std::string::npos);

    // A double quote or a line break would let the path leave its line: empty script.
    for (const char *name : {"say\"hi", "two\nlines"}) {
        // These names are not in the tree file, so they are reached as existing directories below
        // the home.
        make_dirs(h.home + "/" + name);
        h.run({name});
        EXPECT_EQ(h.go(), "\n") << name;
    }
}

TEST_F(Road, NetworkPathFromTheStackGetsAPushdLine) {
    tree({"docs"});
    write_file(h.file("stack.zub"), "0 0\n//srv/share/dir\n");
    RunResult r = h.run({"-"});
    EXPECT_EQ(r.out, "-> //srv/share/dir\n");
    // cmd's cd does not accept a network path as current directory, whereas pushd maps a drive
    // letter to it first.
    EXPECT_EQ(h.go(), "@echo off\npushd \"\\\\srv\\share\\dir\"\n");
}

TEST_F(Road, GoScriptOptions) {
    tree({"docs"});
    RunResult none = h.run({"-GN", "docs"});
    EXPECT_EQ(none.out, "-> " + root + "/docs\n");
    EXPECT_FALSE(file_exists(h.file("zubgo.cmd")));
    // A failed search normally writes the empty script; -GN must suppress that one as well.
    h.run({"-GN", "nothing"});
    EXPECT_FALSE(file_exists(h.file("zubgo.cmd")));

    std::string dir = h.dir.path + "/godir";
    RunResult made = h.run({"-G", dir, "docs"});
    EXPECT_EQ(made.err, "Zub: creating directory " + dir + "\n");
    EXPECT_EQ(read_file(dir + "/zubgo.cmd"), cd_script(root + "/docs"));
}

TEST_F(Road, JustGoCyclesThroughTheMatches) {
    // SetUp makes only x/src2, so the third perfect match is created here.
    make_dirs(root + "/x/src");
    tree({"proj/src", "old/src", "x/src"});
    const std::string a = root + "/old/src", b = root + "/proj/src", c = root + "/x/src";
    struct {
        std::string from, to;
    } steps[] = {{h.home, a}, {a, b}, {b, c}, {c, a}};
    // The cycle follows sorted order, not file order: from the home, which is no match, it starts
    // at old/src, then goes to proj/src and x/src, and from there wraps round to old/src.
    for (auto &s : steps) {
        RunResult r = h.run({"-j", "src"}, "", s.from);
        EXPECT_EQ(r.out, go_quoted(s.to) + "\n") << "from " << s.from;
        EXPECT_EQ(h.go(), cd_script(s.to));
    }
}

TEST_F(Road, MissingTreeFileIsBuiltFromHomeFirst) {
    make_dirs(h.home + "/work/src");
    RunResult r = h.run({"src"});
    EXPECT_EQ(r.err,
              "Zub: Please wait. Scanning disk. Building treedata-file from " + h.home + "\n");
    EXPECT_EQ(r.out, "-> " + h.home + "/work/src\n");
    // The scan lists the home itself and what lies below it. The src directories under the disk
    // root stay out, which leaves one match and no chooser.
    EXPECT_EQ(read_file(h.file("treedata.zub")),
              h.home + "\n" + h.home + "/work\n" + h.home + "/work/src\n");
}

TEST_F(Road, BansFiltersAndVerboseListing) {
    tree({"proj/src", "old/src"});
    h.env["ZUBBAN"] = root + "/old";
    // Empty parts between semicolons are dropped and the others are wrapped in stars, so this
    // value yields just *pro* and *j*.
    h.env["ZUBFILTER"] = ";pro;;j;";
    h.env["ZUBEXCLUDE"] = "/nowhere";
    RunResult r = h.run({"-v", "src"});
    EXPECT_EQ(r.out, "Zub: banning {" + root + "/old}\nZub: excluding {/nowhere}\n" +
                         "Zub: filtering {*pro*}\nZub: filtering {*j*}\n-> " + root +
                         "/proj/src\n");
}

TEST_F(Road, OverLongEnvironmentValues) {
    tree({"docs"});
    struct {
        std::string var;
        size_t len;
        int status;
        std::string err;
    } rows[] = {
        {"HOME", 1005, 1,
         "Zub: error: Value of environment variable HOME or ZUBHOME is too long.\n"},
        {"ZUBHOME", 1005, 1,
         "Zub: error: Value of environment variable HOME or ZUBHOME is too long.\n"},
        {"ZUBUSERSHOME", 1024, 1,
         "Zub: error: Value of environment variable ZUBUSERSHOME is too long.\n"},
        {"ZUBLOCALEDIR", 1024, 0,
         "Zub: error: Value of environment variable ZUBLOCALEDIR is too long.\n"},
    };
    for (auto &row : rows) {
        ZubHome fresh;
        // The slash counts towards the length, so the value has exactly row.len characters.
        fresh.env[row.var] = "/" + std::string(row.len - 1, 'a');
        RunResult r = fresh.run({"-h"});
        EXPECT_EQ(r.status, row.status) << row.var;
        EXPECT_EQ(r.err, row.err) << row.var;
        // Only the fatal rows must print nothing; an over-long ZUBLOCALEDIR is reported, but the
        // run still ends with status 0.
        if (row.status == 1) {
            EXPECT_EQ(r.out, "") << row.var;
        }
    }
}

TEST_F(Road, WithoutAnyHomeTheFilesLieInTheRoot) {
    tree({"docs"});
    h.env.erase("HOME");
    // With HOME gone, the stack file is named here, the tree file by -f, and -GN drops the go
    // script, so the run does not depend on files in default places.
    h.env["ZUBSTACKFILE"] = h.file("stack.zub");
    RunResult r = h.run({"-GN", "-od", "-f", h.file("treedata.zub"), "docs"});
    EXPECT_EQ(r.out, root + "/docs\n");
}

}  // namespace
