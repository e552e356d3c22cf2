// The exit status of every way a run can end: 0 when it did what was asked, 1 when it ended
// without it, 2 for a command line it could not read. Scripts and the shell functions rely
// on it (`zub proj && make`).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "harness.h"

using namespace zubtest;

namespace {

TEST(Status, EachEndingHasItsStatus) {
    ZubHome h;
    const std::string root = h.dir / "disk";
    for (const char *d : {"proj/src", "lib/src", "docs", "gone"}) make_dirs(root + "/" + d);
    write_file(h.file("treedata.zub"), root + "/proj\n" + root + "/proj/src\n" + root + "/lib\n" +
                                           root + "/lib/src\n" + root + "/docs\n" + root +
                                           "/gone\n" + root + "/stale\n");
    write_file(h.dir / "file", "");  // no directory can be made below a file, even by root

    const struct {
        const char *what;
        std::vector<std::string> args;
        std::string input;
        int status;
    } cases[] = {
        // Changing directory.
        {"one match", {"docs"}, "", 0},
        {"chosen from several", {"-o", "src"}, "1\n", 0},
        {"left the chooser", {"-o", "src"}, "\n", 1},
        {"a number beyond the list", {"-o", "src"}, "7\n", 1},
        {"no match", {"nothing"}, "", 1},
        {"listed but gone", {"stale"}, "", 1},
        {"direct", {"-c", root + "/docs"}, "", 0},
        // Doing what was asked without a change of directory.
        {"listing", {"-od", "src"}, "", 0},
        {"listing nothing", {"-od", "nothing"}, "", 1},
        {"help", {"-h"}, "", 0},
        {"long help", {"--help"}, "", 0},
        {"version", {"-V"}, "", 0},
        {"licence", {"-L"}, "", 0},
        {"scan", {"-S", root}, "", 0},
        {"scan of no directory", {"-S", root + "/none"}, "", 1},
        {"alias", {"-l", "here"}, "", 0},
        {"removal", {"-r", root + "/gone"}, "", 0},
        {"removal of no directory", {"-r", root + "/none"}, "", 1},
        {"making", {"-m", root + "/made"}, "", 0},
        {"making where it cannot", {"-m", h.dir / "file/x"}, "", 1},
        {"stack listing", {"-od", "="}, "", 0},
        // A command line it cannot read.
        {"unknown option", {"-t", "docs"}, "", 2},
        {"unknown long option", {"--what"}, "", 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        RunResult r = h.run(c.args, c.input);
        EXPECT_EQ(r.status, c.status) << r.err;
    }
}

TEST(Status, AGoScriptThatCannotBeWrittenFails) {
    ZubHome h;
    make_dirs(h.dir / "docs");
    write_file(h.file("treedata.zub"), h.dir / "docs" + "\n");
    make_dirs(h.dir / "locked");
    chmod((h.dir / "locked").c_str(), 0555);
    // Root writes anywhere: a file in the way of the script's directory stops it too.
    write_file(h.dir / "blocked", "");
    for (const std::string &dir : {h.dir / "locked", h.dir / "blocked"}) {
        SCOPED_TRACE(dir);
        RunResult r = h.run({"-G", dir, "docs"});
        if (dir == h.dir / "locked" && geteuid() == 0) continue;
        EXPECT_EQ(r.status, 1) << r.err;
    }
}

}  // namespace
