// Command-line options end to end: each row is a command line run in a fresh home, with
// the output and the go script it must give.
#include <gtest/gtest.h>

#include "harness.h"

using namespace zubtest;

namespace {

class Options : public ::testing::Test {
   protected:
    ZubHome h;
    std::string root;

    void SetUp() override {
        root = h.dir.path + "/disk";
        for (const char *d : {"proj/src", "proj/src2", "old/src", "Up/SRC", "docs"})
            make_dirs(root + "/" + d);
        write_file(h.file("treedata.zub"), lines({"proj/src", "proj/src2", "Up/SRC", "docs"}));
    }
    std::string lines(const std::vector<std::string> &rel) {
        std::string data;
        for (auto &r : rel) data += root + "/" + r + "\n";
        return data;
    }
    // Replaces {H} by the home and {R} by the disk root.
    std::string fill(std::string s) {
        for (auto key : {std::make_pair("{H}", h.home), std::make_pair("{R}", root)}) {
            for (size_t at; (at = s.find(key.first)) != std::string::npos;)
                s.replace(at, 3, key.second);
        }
        return s;
    }
};

TEST_F(Options, HelpForEveryUnknownOption) {
    RunResult help = h.run({"-h"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("zub  ", 0), 0u);
    EXPECT_NE(help.out.find("\noptions:\n"), std::string::npos);
    EXPECT_NE(help.out.find("\n  -h, --help     show this Help\n"), std::string::npos);
    EXPECT_EQ(h.go(), "\n");
    for (const char *opt : {"--help", "-t", "-?", "-~", "--what", "-Qx"}) {
        RunResult r = h.run({opt, "docs"});
        EXPECT_EQ(r.out, help.out) << opt;
        EXPECT_EQ(r.status, opt == std::string("--help") ? 0 : 2) << opt;
        EXPECT_EQ(h.go(), "\n") << opt;
    }
}

TEST_F(Options, VersionAndLicence) {
    RunResult v = h.run({"-V"});
    EXPECT_EQ(v.out, h.run({"--version"}).out);
    EXPECT_NE(v.out.find("\nLOCALEDIR="), std::string::npos);
    EXPECT_NE(v.out.find("\nCurrent locale uses US-ASCII encoding.\n"), std::string::npos);
    h.env["ZUBLOCALEDIR"] = "/some//where/";
    EXPECT_NE(h.run({"-V"}).out.find("\nLOCALEDIR=/some/where\n"), std::string::npos);
    RunResult l = h.run({"-L", "docs"});
    EXPECT_EQ(l.out.rfind("zub ", 0), 0u);
    EXPECT_NE(l.out.find("MIT"), std::string::npos);
    EXPECT_EQ(h.go(), "\n");
}

struct Row {
    std::vector<std::string> args;
    std::string input;
    std::string out;  // {H} home, {R} disk root
    std::string go;   // the directory gone to, or "" for the empty go script
};

TEST_F(Options, SettingsReachTheRoad) {
    write_file(h.file("other.zub"), lines({"old/src"}));
    const std::string other = h.file("other.zub");
    const Row rows[] = {
        // -q (and any letter behind it) drops the "->" line.
        {{"-qx", "docs"}, "", "", "{R}/docs"},
        // -f replaces the default tree file, +f adds to it.
        {{"-f", other, "src"}, "", "-> {R}/old/src\n", "{R}/old/src"},
        {{"src", "+f", other, "-od"}, "", "{R}/Up/SRC\n{R}/old/src\n{R}/proj/src\n", ""},
        // +i regards case; -i (the default) ignores it.
        {{"+i", "-od", "src"}, "", "{R}/proj/src\n", ""},
        {{"+i", "-i", "-od", "SRC"}, "", "{R}/Up/SRC\n{R}/proj/src\n", ""},
        // -w: only wild matches, so src2 is offered beside src.
        {{"-w", "-od", "src"}, "", "{R}/Up/SRC\n{R}/proj/src\n{R}/proj/src2\n", ""},
        // The second plain argument is the directory argument.
        {{"nothing", "docs"}, "", "-> {R}/docs\n", "{R}/docs"},
        // A value-taking option at the end has no value; an action still ends the run.
        {{"-r"}, "", "", ""},
        {{"-S"}, "", "", ""},
        {{"-G"}, "", "-> {H}\n", "{H}"},
        // -K alone does not browse.
        {{"-K"}, "", "-> {H}\n", "{H}"},
    };
    for (const Row &row : rows) {
        std::string label;
        for (auto &a : row.args) label += a + " ";
        RunResult r = h.run(row.args, row.input);
        EXPECT_EQ(r.out, fill(row.out)) << label;
        EXPECT_EQ(r.status, 0) << label;
        std::string go = row.go.empty() ? "\n" : "@echo off\ncd \"";
        if (!row.go.empty()) {
            for (char c : fill(row.go)) go += c == '/' ? '\\' : c;
            go += "\"\n";
        }
        EXPECT_EQ(h.go(), go) << label;
    }
}

TEST_F(Options, ExcludesAffectOnlyLaterScans) {
    make_dirs(root + "/skip/inner");
    h.run({"-x", root + "/skip", "-S", root});
    std::string excluded = read_file(h.file("treedata.zub"));
    EXPECT_EQ(excluded.find("/skip"), std::string::npos);
    EXPECT_NE(excluded.find(root + "/proj/src\n"), std::string::npos);

    h.run({"-S", root, "-x", root + "/skip"});
    EXPECT_NE(read_file(h.file("treedata.zub")).find(root + "/skip/inner\n"), std::string::npos);

    write_file(h.dir.path + "/excl", root + "/proj\n" + root + "/old\n");
    h.run({"-xf", h.dir.path + "/excl", "-S", root});
    std::string fromFile = read_file(h.file("treedata.zub"));
    EXPECT_EQ(fromFile.find("/proj"), std::string::npos);
    EXPECT_EQ(fromFile.find("/old"), std::string::npos);
    EXPECT_NE(fromFile.find("/docs"), std::string::npos);
}

TEST_F(Options, ScanThenSearchInOneRun) {
    RunResult r = h.run({"-S", root, "-od", "src"});
    // The announcement stays out of what -od prints.
    EXPECT_EQ(r.err, "Zub: Please wait. Scanning disk. Building treedata-file from " + root + "\n");
    EXPECT_EQ(r.out, root + "/Up/SRC\n" + root + "/old/src\n" + root + "/proj/src\n");
}

TEST_F(Options, RelativeTreeFileIsSearchedWithItsDirectory) {
    // +S writes DIR/rtdata.zub and makes it the tree file for the rest of the run: its lines
    // are relative, so they must be searched with the directory in front.
    RunResult r = h.run({"+S", root, "-od", "src"});
    EXPECT_EQ(r.err, "Zub: Please wait. Scanning disk. Building treedata-file from " + root + "\n");
    EXPECT_EQ(r.out, root + "/Up/SRC\n" + root + "/old/src\n" + root + "/proj/src\n");
    EXPECT_EQ(read_file(root + "/rtdata.zub").substr(0, 1), "\n");

    RunResult n = h.run({"-n", root, "-od", "old/src"});
    EXPECT_EQ(n.out, root + "/old/src\n");
    RunResult plus = h.run({"+n", root + "/rtdata.zub", "-od", "docs"});
    EXPECT_EQ(plus.out, root + "/docs\n");
}

TEST_F(Options, UsersTreeFiles) {
    std::string users = h.dir.path + "/users";
    make_dirs(users + "/ann");
    write_file(users + "/ann/treedata.zub", lines({"old/src"}));
    h.env["ZUBUSERSHOME"] = users;
    EXPECT_EQ(h.run({"-u", "ann", "-od", "src"}).out, root + "/old/src\n");
    EXPECT_EQ(h.run({"+u", "ann", "-od", "src"}).out,
              root + "/Up/SRC\n" + root + "/old/src\n" + root + "/proj/src\n");
    RunResult rootUser = h.run({"-u", "root", "-od", "src"});
    EXPECT_NE(rootUser.err.find("//root/treedata.zub"), std::string::npos);

    RunResult tooLong = h.run({"-u", std::string(1020, 'u'), "src"});
    EXPECT_EQ(tooLong.status, 1);
    EXPECT_EQ(tooLong.err, "Zub: error: Value of environment variable ZUBUSERSHOME is too long.\n");
}

TEST_F(Options, AliasIsRecordedAndFound) {
    std::string dir = root + "/docs";
    RunResult r = h.run({"-l", "proj", "ignored"}, "", dir);
    EXPECT_EQ(r.out, "Zub: " + dir + " added to aliasfile " + h.file("alias.zub") + "\n");
    EXPECT_EQ(read_file(h.file("alias.zub")), "proj " + dir + "\n");
    EXPECT_EQ(h.go(), "\n");
    RunResult go = h.run({"proj"});
    EXPECT_EQ(go.out, "-> " + dir + "\n");
}

TEST_F(Options, StackSizeOnlyBeforeTheFirstStackStep) {
    write_file(h.file("stack.zub"), "2 2\n/a\n/b\n/c\n");
    EXPECT_EQ(h.run({"-z", "2", "+"}).out, "-> /b\n");
    write_file(h.file("stack.zub"), "2 2\n/a\n/b\n/c\n");
    EXPECT_EQ(h.run({"+", "-z", "2"}).out, "-> /a\n");
    // A stack switched off reads and writes nothing, and the steps do nothing.
    write_file(h.file("stack.zub"), "2 2\n/a\n/b\n/c\n");
    RunResult off = h.run({"-z", "0", "-", "docs"});
    EXPECT_EQ(off.out, "-> " + root + "/docs\n");
    EXPECT_EQ(read_file(h.file("stack.zub")), "2 2\n/a\n/b\n/c\n");
}

TEST_F(Options, StackStepsActInTurnAndWinOverTheDirectoryArgument) {
    write_file(h.file("stack.zub"), "2 2\n/a\n/b\n/c\n");
    RunResult r = h.run({"-", "docs", "-"});
    EXPECT_EQ(r.out, "-> /a\n");
    EXPECT_EQ(h.go(), "@echo off\ncd \"\\a\"\n");
    EXPECT_EQ(read_file(h.file("stack.zub")), "2 0\n/a\n/b\n/c\n");
    // Back and forth in one run: the last step decides.
    RunResult both = h.run({"+2", "-1"});
    EXPECT_EQ(both.out, "-> /b\n");
    EXPECT_EQ(read_file(h.file("stack.zub")), "2 1\n/a\n/b\n/c\n");
}

TEST_F(Options, ShowStackAndAbortWithEnter) {
    write_file(h.file("stack.zub"), "1 1\n/a\n/b\n");
    // "=" before "-o" tries the full screen, finds no terminal and falls back.
    RunResult r = h.run({"=", "-o"}, "\n");
    EXPECT_EQ(r.err, "Zub: warning: Error opening terminal, falling back to stdout interface.\n");
    EXPECT_EQ(h.go(), "\n");
    RunResult o = h.run({"-o", "="}, "1\n");
    EXPECT_EQ(o.out, " 1 /a\n 2 /b *\n\nPlease choose one (<Enter> to abort): -> /a\n");
    EXPECT_EQ(h.go(), "@echo off\ncd \"\\a\"\n");
    EXPECT_EQ(read_file(h.file("stack.zub")), "1 0\n/a\n/b\n");
}

}  // namespace
