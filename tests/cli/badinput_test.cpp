// Bad input of every kind: broken tree, stack and alias files, values at and beyond their
// limits. Each gets its message or a clear one and a normal exit, never a crash, an overrun
// or a lost file.
#include <gtest/gtest.h>

#include "harness.h"

using namespace zubtest;

namespace {

// A run that crashed or tripped a sanitizer.
void expectSound(const RunResult &r, const std::string &label) {
    // Statuses 0 and 1 both pass, since a run that finds nothing or refuses its input ends with 1;
    // tests that care which of the two it was compare it themselves.
    EXPECT_LT(r.status, 2) << label << "\n" << r.err.substr(0, 2000);
    EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << label << "\n" << r.err.substr(0, 2000);
    // The undefined-behaviour sanitizer words its reports this way and by default lets the program
    // go on, so the exit status alone would not show them.
    EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << label;
}

// Expected once for each full piece of 1023 bytes, not once per line, so a very long line repeats
// it.
const std::string kTooLong =
    "Zub: error: line too long in zub_getline() ( > 1023). Fix: increase DD_MAXPATH.\n";

class BadInput : public ::testing::Test {
   protected:
    ZubHome h;
    std::string dir;
    void SetUp() override {
        // The last component is what the queries for "src" match, and the directory has to exist
        // for the runs that change into it.
        dir = h.dir.path + "/d/src";
        make_dirs(dir);
    }
};

TEST_F(BadInput, BrokenTreeFiles) {
    struct Case {
        std::string name;
        // A std::string built with an explicit length where the data holds NUL bytes; from a plain
        // literal it would end at the first one.
        std::string data;
        std::string err;  // the whole of standard error
        // Matches are expected in sorted order, not file order: the path starting with byte 0xff
        // comes first in its file and last here.
        std::string out;  // what -od prints
    } cases[] = {
        {"nul bytes", std::string("\0\0\0\n", 4) + dir + "\n" + std::string("\0/x\0", 4), "",
         dir + "\n"},
        {"one megabyte line", std::string(1 << 20, 'a') + "\n" + dir + "\n",
         [] {
             std::string e;
             // 1048576 / 1023 is 1025, with one byte left over. That last "a" and its newline form
             // a short piece, which earns no message.
             for (int i = 0; i < (1 << 20) / 1023; i++) e += kTooLong;
             return e;
         }(),
         dir + "\n"},
        {"exactly 1023", "/" + std::string(1022, 's') + "\n" + dir + "\n", kTooLong, dir + "\n"},
        {"exactly 1024", "/" + std::string(1023, 's') + "\n" + dir + "\n", kTooLong, dir + "\n"},
        {"invalid utf-8", "/\xff\xfe/src\n" + dir + "\n/\xc3(/src\n", "",
         dir + "\n/\xc3(/src\n/\xff\xfe/src\n"},
        {"no newline at the end", dir, "", dir + "\n"},
        {"carriage returns", "\r\n" + dir + "\r\n\r", "", dir + "\n"},
    };
    for (const Case &c : cases) {
        write_file(h.file("treedata.zub"), c.data);
        RunResult r = h.run({"-od", "src"});
        expectSound(r, c.name);
        // Compared whole, so an additional warning fails the case as much as a missing one.
        EXPECT_EQ(r.err, c.err) << c.name;
        EXPECT_EQ(r.out, c.out) << c.name;
    }
}

TEST_F(BadInput, TreeFileThatIsADirectoryOrUnreadable) {
    make_dirs(h.file("treedata.zub"));
    RunResult r = h.run({"-od", "src"});
    expectSound(r, "directory");
    // Only the file's name is required in the message, not its wording.
    EXPECT_NE(r.err.find(h.file("treedata.zub")), std::string::npos);
    remove_tree(h.file("treedata.zub"));

    // Skipping here gives up the permission half only; the directory half has already been
    // checked.
    if (geteuid() == 0) GTEST_SKIP() << "root reads unreadable files";
    write_file(h.file("treedata.zub"), dir + "\n");
    chmod(h.file("treedata.zub").c_str(), 0);
    RunResult unreadable = h.run({"-od", "src"});
    expectSound(unreadable, "unreadable");
    // Searching backwards from position 0 can match only at the start, so this tests a prefix and
    // lets further output follow.
    EXPECT_EQ(unreadable.err.rfind(
                  "Zub: error: Permission denied to open file " + h.file("treedata.zub") + "\n", 0),
              0u);
}

TEST_F(BadInput, TenMillionLineTreeFile) {
    {
        // The inner block closes the stream, and so flushes it, before the program reads the file.
        std::ofstream out(h.file("treedata.zub"), std::ios::binary);
        std::string block;
        for (int i = 0; i < 10000; i++) block += "/a/b\n";
        for (int i = 0; i < 1000; i++) out << block;
        // The one match is the last line, after 1000 blocks of 10000 lines, so a reader that stops
        // early prints nothing.
        out << dir << "\n";
    }
    RunResult r = h.run({"-od", "src"});
    expectSound(r, "10M lines");
    EXPECT_EQ(r.out, dir + "\n");
}

TEST_F(BadInput, BrokenStackFiles) {
    write_file(h.file("treedata.zub"), dir + "\n");
    struct Case {
        std::string name, data, err, out;
    } cases[] = {
        {"garbage", "garbage\n/x\n", "Zub: Error parsing stack\n", "-> " + dir + "\n"},
        {"empty", "", "Zub: Error parsing stack\n", "-> " + dir + "\n"},
        {"huge numbers", "99999999999999999999 -99999999999999999999\n/a\n", "",
         "-> " + dir + "\n"},
        {"negative positions", "-7 -3\n/a\n/b\n", "", "-> " + dir + "\n"},
        {"binary", std::string("\x01\x02\0\xff\n", 5), "Zub: Error parsing stack\n",
         "-> " + dir + "\n"},
    };
    for (const Case &c : cases) {
        write_file(h.file("stack.zub"), c.data);
        RunResult r = h.run({"src"});
        expectSound(r, c.name);
        EXPECT_EQ(r.err, c.err) << c.name;
        EXPECT_EQ(r.out, c.out) << c.name;
        std::string stack = read_file(h.file("stack.zub"));
        // The jump must be recorded even when the old stack could not be parsed.
        EXPECT_NE(stack.find(dir + "\n"), std::string::npos) << c.name;
        // Stepping a repaired stack never leaves the ring.
        write_file(h.file("stack.zub"), c.data);
        // Works on the broken data again, because the jump above has rewritten the file. Where the
        // step lands differs by case, so only soundness is checked.
        expectSound(h.run({"-5"}), c.name + " step");
        expectSound(h.run({"-o", "="}, "3\n"), c.name + " show");
    }
}

TEST_F(BadInput, OverLongAliasLines) {
    write_file(h.file("treedata.zub"), dir + "\n");
    std::string word(300, 'w');
    write_file(h.file("alias.zub"),
               word + " /far/away\nok " + dir + "\n" + "long /" + std::string(3000, 'p') + "\n");
    // This alias stands between the two oversized lines, so finding it shows that neither spoils
    // its neighbour.
    RunResult r = h.run({"-od", "ok"});
    expectSound(r, "alias");
    EXPECT_EQ(r.out, dir + "\n");
    expectSound(h.run({"-od", word}), "long word");
    expectSound(h.run({"-od", "long"}), "long directory");
}

TEST_F(BadInput, ValuesAtAndBeyondTheirLimits) {
    write_file(h.file("treedata.zub"), dir + "\n");
    const std::string treeBefore = read_file(h.file("treedata.zub"));
    // Pairs around two limits: a home may have 1004 characters but not 1005, and ZUBUSERSHOME 1023
    // but not 1024. The last length is far beyond both, yet below what Linux accepts for a single
    // argument or variable.
    for (size_t len : {1004u, 1005u, 1023u, 1024u, 100000u}) {
        std::string value = "/" + std::string(len - 1, 'v');
        std::string label = std::to_string(len);
        // Environment variables.
        for (const char *var : {"HOME", "ZUBHOME", "ZUBSTACKFILE", "ZUBEXCLUDE", "ZUBBAN",
                                "ZUBFILTER", "ZUBUSERSHOME", "ZUBLOCALEDIR", "TEMP"}) {
            // A new home for each variable keeps one oversized setting from reaching the next run.
            ZubHome fresh;
            write_file(fresh.file("treedata.zub"), dir + "\n");
            fresh.env[var] = value;
            RunResult r = fresh.run({"-od", "src"});
            expectSound(r, std::string(var) + " " + label);
            bool homeTooLong =
                (std::string(var) == "HOME" || std::string(var) == "ZUBHOME") && len > 1004;
            bool usersTooLong = std::string(var) == "ZUBUSERSHOME" && len > 1023;
            // A home of 1004 characters is used, and holds no tree file; a filter piece of up
            // to 1021 characters is used, and keeps no path: both runs find nothing.
            bool findsNothing =
                ((std::string(var) == "HOME" || std::string(var) == "ZUBHOME") && len == 1004) ||
                (std::string(var) == "ZUBFILTER" && len <= 1021);
            // ZUBFILTER, for example, expects 1 at length 1005, where the filter applies and
            // rejects the path, but 0 at 1023, where it no longer does. HOME expects 1 at every
            // length, for differing reasons.
            EXPECT_EQ(r.status, homeTooLong || usersTooLong || findsNothing ? 1 : 0)
                << var << " " << label;
        }
        // Option values, and the directory argument.
        const std::vector<std::vector<std::string>> lines = {
            {"-od", value},       {"-G", value, "src"},    {"-n", value, "src"},
            {"+n", value, "src"}, {"-f", value, "src"},    {"-x", value, "-od", "src"},
            {"-xf", value},       {"-S", value},           {"-A", value},
            {"-m", value},        {"-r", value},           {"-u", value.substr(1), "src"},
            {"-z", value, "-"},   {"-l", value.substr(1)}, {"+S", value},
        };
        for (auto &args : lines) {
            RunResult r = h.run(args);
            expectSound(r, args[0] + " " + label);
            // Checked after every run, as the options share one home and some, such as -r and -S,
            // can rewrite this file; a later check would not tell which one did the damage.
            EXPECT_EQ(read_file(h.file("treedata.zub")), treeBefore) << args[0] << " " << label;
        }
    }
}

}  // namespace
