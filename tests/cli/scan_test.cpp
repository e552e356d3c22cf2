// Disk scans end to end: the file a many-thread scan writes is the one-thread file byte for
// byte, names keep every byte, pseudo file systems are listed but not entered, and progress
// shows only on a terminal.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"

using namespace zubtest;

namespace {

const char kAnnounce[] = "Zub: Please wait. Scanning disk. Building treedata-file from ";

/* Names that a path-as-text habit would bend: separators of other systems, wildcards,
 * control characters, bytes that are not UTF-8, and the longest name there can be. */
const std::vector<std::string> kAwkward = {
    "back\\slash",       "trailing\\", "\\lead",    "tab\there",
    "sp ace ",           "-dash",      "*star?[q]", "\xff\xfe-bin",
    "\xc3\xa9t\xc3\xa9", ".dot",       "..dots",    std::string(255, 'L'),
};

class Scan : public ::testing::Test {
   protected:
    ZubHome h;
    std::string root;

    void SetUp() override {
        // Reachable by the second user of the permission cases.
        chmod(h.dir.path.c_str(), 0755);
        chmod(h.home.c_str(), 0777);
        root = h.dir.path + "/disk";
        make_dirs(root);
    }

    /* A tree wide and deep enough for every thread to get work: a fan of directories
     * three levels down, a chain deeper than the descriptors a walk keeps, the awkward
     * names with children, files, and links to directories that must not be followed. */
    void buildTree() {
        for (int i = 0; i < 12; i++)
            for (int j = 0; j < 12; j++)
                for (int k = 0; k < 6; k++)
                    make_dirs(root + "/w" + std::to_string(i) + "/m" + std::to_string(j) + "/k" +
                              std::to_string(k));
        std::string chain = root + "/chain";
        for (int d = 0; d < 45; d++) chain += "/c" + std::to_string(d);
        make_dirs(chain);
        for (const auto &name : kAwkward) make_dirs(root + "/odd/" + name + "/inner");
        write_file(root + "/w1/file", "x");
        ASSERT_EQ(symlink(root.c_str(), (root + "/w2/loop").c_str()), 0);
        ASSERT_EQ(symlink("../w3", (root + "/w4/sideways").c_str()), 0);
    }

    /* The tree file of one scan of root with threads threads, as user (0: ourselves). */
    std::string scan(const std::string &threads, const std::vector<std::string> &args = {},
                     bool asOther = false) {
        std::vector<std::string> argv;
        if (asOther)
            argv = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
        argv.push_back(ZUB_BINARY);
        argv.insert(argv.end(), args.begin(), args.end());
        argv.insert(argv.end(), {"-S", root, "-GN"});
        auto env = h.env;
        env["ZUBSCANTHREADS"] = threads;
        unlink(h.file("treedata.zub").c_str());
        RunResult r = run_program(argv, env, "", h.home);
        EXPECT_EQ(r.err, kAnnounce + root + "\n") << "threads " << threads;
        EXPECT_EQ(r.status, 0);
        return read_file(h.file("treedata.zub"));
    }
};

TEST_F(Scan, ManyThreadsWriteTheOneThreadFile) {
    buildTree();
    struct {
        const char *what;
        std::vector<std::string> args;
        std::map<std::string, std::string> env;
    } cases[] = {
        {"plain", {}, {}},
        {"excludes", {"-x", root + "/w5", "-x", root + "/odd/back\\slash"}, {}},
        {"wildcard excludes", {}, {{"ZUBEXCLUDE", root + "/w*/m1;" + root + "/chain/c0/c1/c2"}}},
    };
    for (auto &c : cases) {
        for (auto &kv : c.env) h.env[kv.first] = kv.second;
        std::vector<std::string> args = c.args;
        std::string one = scan("1", args);
        EXPECT_GT(one.size(), 1000u) << c.what;
        for (const char *threads : {"2", "8", "15"})
            for (int round = 0; round < 3; round++)
                ASSERT_EQ(scan(threads, args), one) << c.what << ", threads " << threads;
        for (auto &kv : c.env) h.env.erase(kv.first);
    }
}

/* A rescan takes the directories that did not change from the record the scan before left
 * in the user's cache directory, and writes the file a scan reading everything writes. */
TEST_F(Scan, RescanFromTheRecordWritesTheFullScanFile) {
    buildTree();
    std::string cache = h.file(".cache"), records = cache + "/zub";
    // No cache directory, or the setting that turns records off: none kept.
    scan("4");
    EXPECT_FALSE(file_exists(cache));
    make_dirs(cache);
    h.env["ZUBSCANRECORD"] = "0";
    scan("4");
    EXPECT_FALSE(file_exists(records));
    h.env.erase("ZUBSCANRECORD");
    // Directories changed in the last seconds before a scan are not recorded.
    sleep(4);
    scan("4");
    auto names = dir_entries(records);
    ASSERT_EQ(names.size(), 1u);
    struct stat st;
    ASSERT_EQ(stat(records.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(stat((records + "/" + names[0]).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_GT(st.st_size, 100 * 40);
    make_dirs(root + "/w3/m3/new dir/below");
    remove_tree(root + "/w5");
    rename((root + "/w6/m2").c_str(), (root + "/chain/c0/m2").c_str());
    make_dirs(root + "/chain/c0/c1/c2/c3/c4/c5/c6/c7/c8/c9/c10/c11/c12/c13/c14/c15/deep");
    for (const char *threads : {"1", "4"}) {
        std::string again = scan(threads);
        h.env["ZUBSCANRECORD"] = "0";
        EXPECT_EQ(again, scan(threads)) << threads;
        h.env.erase("ZUBSCANRECORD");
    }
    // Another cache directory by its setting.
    h.env["XDG_CACHE_HOME"] = h.dir.path + "/tmp";
    scan("1");
    EXPECT_EQ(dir_entries(h.dir.path + "/tmp/zub").size(), 1u);
}

TEST_F(Scan, NamesAreWrittenByteForByte) {
    // A backslash is a name character here: "a\b" is one directory, not a/b.
    for (const auto &name : kAwkward) make_dirs(root + "/" + name);
    make_dirs(root + "/a\\b/c");
    std::string one = scan("1");
    std::vector<std::string> lines;
    std::stringstream ss(one);
    for (std::string line; std::getline(ss, line);) lines.push_back(line);
    for (const auto &name : kAwkward)
        EXPECT_NE(std::find(lines.begin(), lines.end(), root + "/" + name), lines.end()) << name;
    EXPECT_NE(std::find(lines.begin(), lines.end(), root + "/a\\b/c"), lines.end());
    EXPECT_EQ(std::find(lines.begin(), lines.end(), root + "/a/b"), lines.end());
    EXPECT_EQ(lines.size(), kAwkward.size() + 3);
    EXPECT_EQ(scan("4"), one);
}

TEST_F(Scan, UnreadableDirectoriesAsAnotherUser) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run the scan as a second user";
    buildTree();
    // Each also as a leaf, which the walk may list without opening it.
    for (const char *leaf : {"", "leaf"}) {
        std::string below = *leaf ? "" : "/below";
        make_dirs(root + "/shut" + leaf + below);       // neither read nor enter: left out
        make_dirs(root + "/enteronly" + leaf + below);  // enter, not read: listed, nothing below
        make_dirs(root + "/readonly" + leaf + below);   // read, not enter: left out
        chmod((root + "/shut" + leaf).c_str(), 0);
        chmod((root + "/enteronly" + leaf).c_str(), 0311);
        chmod((root + "/readonly" + leaf).c_str(), 0644);
    }
    std::string one = scan("1", {}, true);
    EXPECT_EQ(one.find("/shut"), std::string::npos);
    EXPECT_NE(one.find(root + "/enteronly\n"), std::string::npos);
    EXPECT_NE(one.find(root + "/enteronlyleaf\n"), std::string::npos);
    EXPECT_EQ(one.find("/enteronly/below"), std::string::npos);
    EXPECT_EQ(one.find("/readonly"), std::string::npos);
    EXPECT_NE(one.find(root + "/w0/m0/k0\n"), std::string::npos);
    for (const char *threads : {"3", "15"}) EXPECT_EQ(scan(threads, {}, true), one) << threads;
}

TEST_F(Scan, PseudoFileSystemsAreListedNotEntered) {
    for (const char *d : {"proc", "sys", "tmp", "plain/sub"}) make_dirs(root + "/" + d);
    // Mounted in a mount namespace of its own, so nothing outside sees them.
    std::string script =
        "mount -t proc proc \"$1/proc\" && mount -t sysfs sysfs \"$1/sys\" && "
        "mount -t tmpfs tmpfs \"$1/tmp\" && mkdir -p \"$1/tmp/real/dir\" || exit 77; "
        "shift; exec \"$@\"";
    auto run = [&](const std::string &pseudo) {
        auto env = h.env;
        env["ZUBSCANPSEUDO"] = pseudo;
        env["ZUBSCANTHREADS"] = "4";
        return run_program({"/usr/bin/unshare", "-m", "sh", "-c", script, "sh", root, ZUB_BINARY,
                            "-S", root, "-GN"},
                           env, "", h.home);
    };
    RunResult r = run("");
    if (r.status != 0)
        GTEST_SKIP() << "no private mount namespace here (unshare -m and mount): " << r.err;
    std::string file = read_file(h.file("treedata.zub"));
    for (const char *d :
         {"", "/proc", "/sys", "/tmp", "/tmp/real", "/tmp/real/dir", "/plain", "/plain/sub"})
        EXPECT_NE(file.find(root + d + "\n"), std::string::npos) << d;
    EXPECT_EQ(file.find(root + "/proc/"), std::string::npos);
    EXPECT_EQ(file.find(root + "/sys/"), std::string::npos);

    ASSERT_EQ(run("1").status, 0);
    file = read_file(h.file("treedata.zub"));
    EXPECT_NE(file.find(root + "/proc/sys/kernel\n"), std::string::npos);
    EXPECT_NE(file.find(root + "/sys/kernel\n"), std::string::npos);
}

/* Runs zub with standard error on a terminal; what the terminal showed. */
std::string onTerminal(const std::vector<std::string> &argv, std::map<std::string, std::string> env,
                       const std::string &cwd) {
    int master;
    struct winsize ws = {24, 40, 0, 0};
    pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
    if (pid == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        if (chdir(cwd.c_str()) != 0) _exit(126);
        exec_program(argv, env);
    }
    std::string seen;
    char buf[4096];
    for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;) seen.append(buf, (size_t)n);
    close(master);
    int status;
    waitpid(pid, &status, 0);
    return seen;
}

TEST_F(Scan, ProgressOnlyOnATerminal) {
    buildTree();
    for (const char *threads : {"1", "6"}) {
        auto env = h.env;
        env["ZUBSCANTHREADS"] = threads;
        std::string seen = onTerminal({ZUB_BINARY, "-S", root, "-GN"}, env, h.home);
        std::string file = read_file(h.file("treedata.zub"));
        std::string lines = std::to_string(std::count(file.begin(), file.end(), '\n'));
        // The terminal turns each "\n" into "\r\n".
        std::string announce = kAnnounce + root + "\r\n";
        ASSERT_EQ(seen.rfind(announce, 0), 0u) << seen;
        std::string rest = seen.substr(announce.size());
        // Progress lines, each over the last and cut to the width, then the line cleared and
        // the summary.
        size_t clear = rest.rfind("\r\033[K");
        ASSERT_NE(clear, std::string::npos) << rest;
        std::string summary = rest.substr(clear + 4);
        EXPECT_EQ(summary.rfind(lines + " directories in ", 0), 0u) << summary;
        EXPECT_EQ(summary.substr(summary.size() - 4), " s\r\n") << summary;
        std::string drawn = rest.substr(0, clear);
        EXPECT_NE(drawn.find("\r\033[K"), std::string::npos) << "no progress line: " << rest;
        for (size_t at = 0; (at = drawn.find("\r\033[K", at)) != std::string::npos; at += 4) {
            size_t next = drawn.find("\r\033[K", at + 4);
            std::string line =
                drawn.substr(at + 4, next == std::string::npos ? next : next - at - 4);
            size_t columns = 0;
            for (unsigned char c : line) columns += (c & 0xc0) != 0x80;
            EXPECT_LT(columns, 40u) << line;
            EXPECT_NE(line.find(" directories  "), std::string::npos) << line;
        }
    }
    // Off a terminal: the announcement alone (checked by scan()).
    scan("6");
}

}  // namespace
