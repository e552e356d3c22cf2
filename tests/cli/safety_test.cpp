// What another user, an odd file or a hostile name can do to a run: links and files planted
// in shared directories, FIFOs and devices where data files belong, names with line breaks,
// backslashes, NUL bytes and wildcard characters, a file-size limit and parallel runs. Each
// case ends with the victim's files byte-identical, no hang and a message where refused.
#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <functional>
#include <random>
#include <set>

#include "harness.h"

using namespace zubtest;

namespace {

const int kOther = 65534;  // another user; no passwd entry needed

// Runs a shell command as the other user.
int asOther(const std::string &command) {
    std::string uid = std::to_string(kOther);
    return run_program({"/usr/bin/setpriv", "--reuid=" + uid, "--regid=" + uid, "--clear-groups",
                        "/bin/sh", "-c", command},
                       {})
        .status;
}

// zub under a time limit: a hang shows as status 124.
RunResult runTimed(const ZubHome &h, const std::vector<std::string> &args,
                   const std::string &cwd = "", const std::string &prefix = "") {
    std::vector<std::string> argv{"/usr/bin/timeout", "20"};
    if (!prefix.empty()) {
        argv.push_back("/bin/sh");
        argv.push_back("-c");
        argv.push_back(prefix + " \"$@\"");
        argv.push_back("sh");
    }
    argv.push_back(ZUB_BINARY);
    argv.insert(argv.end(), args.begin(), args.end());
    return run_program(argv, h.env, "", cwd.empty() ? h.home : cwd);
}

struct Planted {
    const char *what;
    // Sets the run up to use the shared directory: environment and arguments.
    std::function<std::vector<std::string>(ZubHome &, const std::string &shared)> setup;
    const char *file;  // the name in the shared directory that the run writes
    int isLink;        // 1: a link to the victim's file, 0: a file of the other user
};

}  // namespace

// In a sticky directory open to all, another user plants a link to the victim's file, or a
// file of their own, under the name a run will write. The run refuses; nothing changes.
TEST(Shared, PlantedLinksAndFilesAreNotWritten) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as a second user";
    const Planted cases[] = {
        {"stack file",
         [](ZubHome &h, const std::string &s) {
             h.env["ZUBSTACKFILE"] = s + "/stack";
             make_dirs(h.dir / "target");
             return std::vector<std::string>{"-c", h.dir / "target"};
         },
         "stack", 1},
        {"tree file append",
         [](ZubHome &h, const std::string &s) {
             h.env["ZUBHOME"] = s;
             return std::vector<std::string>{"-a"};
         },
         "treedata.zub", 1},
        {"tree file append, their file",
         [](ZubHome &h, const std::string &s) {
             h.env["ZUBHOME"] = s;
             return std::vector<std::string>{"-a"};
         },
         "treedata.zub", 0},
        {"tree file removal",
         [](ZubHome &h, const std::string &s) {
             h.env["ZUBHOME"] = s;
             make_dirs(h.dir / "victim");
             return std::vector<std::string>{"-r", h.dir / "victim"};
         },
         "treedata.zub", 1},
        {"go script through -G",
         [](ZubHome &h, const std::string &s) {
             make_dirs(h.dir / "target");
             return std::vector<std::string>{"-G", s, "-c", h.dir / "target"};
         },
         "zubgo.cmd", 1},
        {"go script through -G, their file",
         [](ZubHome &h, const std::string &s) {
             make_dirs(h.dir / "target");
             return std::vector<std::string>{"-G", s, "-c", h.dir / "target"};
         },
         "zubgo.cmd", 0},
        {"alias file",
         [](ZubHome &h, const std::string &s) {
             h.env["ZUBHOME"] = s;
             return std::vector<std::string>{"-l", "word"};
         },
         "alias.zub", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ZubHome h;
        chmod(h.dir.path.c_str(), 0755);
        const std::string shared = h.dir / "shared";
        make_dirs(shared);
        chmod(shared.c_str(), 01777);
        const std::string precious = h.file(".bashrc");
        write_file(precious, "# the victim's own\n");
        chmod(precious.c_str(), 0644);
        auto args = c.setup(h, shared);
        const std::string name = shared + "/" + c.file;
        std::string plant = c.isLink ? "ln -s '" + precious + "' '" + name + "'"
                                     : "printf 'theirs\\n' > '" + name + "'";
        ASSERT_EQ(asOther(plant), 0);
        const std::string theirs = c.isLink ? "" : read_file(name);

        RunResult r = runTimed(h, args);
        EXPECT_NE(r.status, 124) << "hung";
        EXPECT_EQ(read_file(precious), "# the victim's own\n");
        if (c.isLink) {
            EXPECT_NE(r.err.find("is another user's link in a shared directory; not followed"),
                      std::string::npos)
                << r.err;
        } else {
            EXPECT_EQ(read_file(name), theirs);
            EXPECT_NE(r.err.find("in a shared directory belongs to another user; not written"),
                      std::string::npos)
                << r.err;
        }
        struct stat st;
        ASSERT_EQ(lstat(name.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, (uid_t)kOther);
    }
}

// A hard link of the victim's own file in a shared directory is not written either: the
// data would land in the file it names elsewhere.
TEST(Shared, SecondNameOfAFileIsNotWritten) {
    ZubHome h;
    const std::string shared = h.dir / "shared";
    make_dirs(shared);
    chmod(shared.c_str(), 01777);
    write_file(h.file("precious"), "mine\n");
    ASSERT_EQ(link(h.file("precious").c_str(), (shared + "/treedata.zub").c_str()), 0);
    h.env["ZUBHOME"] = shared;
    RunResult r = runTimed(h, {"-a"});
    EXPECT_EQ(read_file(h.file("precious")), "mine\n");
    EXPECT_NE(r.err.find("in a shared directory has more than one name; not written"),
              std::string::npos)
        << r.err;
}

// A new file in a shared directory is private.
TEST(Shared, NewFilesThereArePrivate) {
    ZubHome h;
    const std::string shared = h.dir / "shared";
    make_dirs(shared);
    chmod(shared.c_str(), 01777);
    h.env["ZUBHOME"] = shared;
    RunResult r = runTimed(h, {"-a"});
    EXPECT_EQ(r.err, "");
    struct stat st;
    ASSERT_EQ(stat((shared + "/treedata.zub").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A FIFO, a device or a directory where a data file belongs: the run says so and ends, it
// never waits for a writer or reads forever.
TEST(OddFiles, NonRegularDataFilesNeverHang) {
    const struct {
        const char *file;
        std::vector<std::string> args;
    } cases[] = {
        {"treedata.zub", {"-od", "src"}},
        {"extra.zub", {"-od", "src"}},
        {"ban.zub", {"-od", "src"}},
        {"alias.zub", {"-od", "src"}},
        {"stack.zub", {"-0"}},
        {"treedata.zub", {"-a"}},
        {"treedata.zub", {"-r", "@victim"}},
        {"zubgo.cmd", {"src"}},
        {"alias.zub", {"-l", "word"}},
    };
    for (const char *kind : {"fifo", "device", "directory"}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(kind) + " as " + c.file + " for " + c.args[0]);
            ZubHome h;
            make_dirs(h.dir / "src");
            make_dirs(h.dir / "victim");
            if (std::string(c.file) != "treedata.zub")
                write_file(h.file("treedata.zub"), h.dir / "src\n");
            const std::string name = h.file(c.file);
            if (std::string(kind) == "fifo") {
                ASSERT_EQ(mkfifo(name.c_str(), 0600), 0);
            } else if (std::string(kind) == "device") {
                ASSERT_EQ(symlink("/dev/zero", name.c_str()), 0);
            } else {
                make_dirs(name);
            }
            std::vector<std::string> args;
            for (auto a : c.args) args.push_back(a == "@victim" ? h.dir / "victim" : a);
            RunResult r = runTimed(h, args);
            EXPECT_NE(r.status, 124) << "hung";
            EXPECT_LT(r.status, 128) << "killed by a signal";
            // A write names the link's target.
            EXPECT_TRUE(r.err.find(name + " is not a regular file.") != std::string::npos ||
                        r.err.find("/dev/zero is not a regular file.") != std::string::npos)
                << r.err;
        }
    }
}

TEST(OddFiles, ZubhomeThatIsNoDirectory) {
    ZubHome h;
    const std::string fifo = h.dir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    write_file(h.dir / "file", "x");
    for (const std::string &home : {fifo, h.dir / "file"}) {
        h.env["ZUBHOME"] = home;
        RunResult r = runTimed(h, {"src"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "Zub: error: ZUBHOME names " + home + ", which is not a directory.\n");
    }
}

// The current directory's name holds a line break: no file that keeps one path per line
// takes it, and each refusal says why.
TEST(Names, LineBreakIsNeverStored) {
    ZubHome h;
    const std::string odd = h.dir / "evil\n/etc";
    make_dirs(odd);
    const std::string before = h.dir / "before\n";
    for (const char *f : {"treedata.zub", "extra.zub", "ban.zub", "alias.zub", "stack.zub"})
        write_file(h.file(f), f == std::string("stack.zub") ? "0 0\n" + before : before);
    const struct {
        std::vector<std::string> args;
        const char *file;
        std::string cwd;
    } cases[] = {
        {{"-a"}, "treedata.zub", odd},      {{"-aa"}, "treedata.zub", odd},
        {{"-e"}, "extra.zub", odd},         {{"-b"}, "ban.zub", odd},
        {{"-l", "word"}, "alias.zub", odd}, {{"-c", odd}, "stack.zub", h.home},
        {{"-c", "."}, "stack.zub", odd},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args[0]);
        RunResult r = runTimed(h, c.args, c.cwd);
        // A jump there also says that the go script cannot lead there (only the shell
        // integration's raw path can).
        const bool jumps = c.args[0] == "-c";
        EXPECT_EQ(r.err, std::string("Zub: error: A path holding a line break cannot be stored "
                                     "in file ") +
                             h.file(c.file) + ".\n" +
                             (jumps ? "Zub: error: The go script cannot hold the name of this "
                                      "directory;\nZub: the shell stays where it is.\n"
                                    : ""));
        EXPECT_EQ(r.status, 1);
        for (const char *f : {"treedata.zub", "extra.zub", "ban.zub", "alias.zub"})
            EXPECT_EQ(read_file(h.file(f)), before) << f;
        EXPECT_EQ(read_file(h.file("stack.zub")), "0 0\n" + before);
    }
}

// A removal keeps every other line as it was: long lines, NUL bytes, backslashes, invalid
// UTF-8; only slashes, carriage returns and empty lines are tidied. The directory is taken
// by its literal name: wildcard characters in it match nothing else.
TEST(Names, RemovalKeepsOtherLinesByteForByte) {
    ZubHome h;
    const std::string longLine = "/" + std::string(3000, 'l') + "/x";
    const std::string nul = std::string("/with\0nul", 9);
    const struct {
        const char *what;
        std::string dir;  // made, then removed with -r
        std::string tree, after;
    } cases[] = {
        {"odd bytes", h.dir / "victim",
         longLine + "\n" + nul + "\n/back\\slash\n/bad\xff\xfe\n" + h.dir / "victim\n" +
             h.dir / "victim/sub\n" + "/tab\there\n",
         longLine + "\n" + nul + "\n/back\\slash\n/bad\xff\xfe\n/tab\there\n"},
        {"tidying", h.dir / "victim", "//a//b/\r\n\n/c\r\n" + h.dir / "VICTIM\n/d",
         "/a/b\n/c\n/d\n"},
        {"wildcards literal", h.dir / "[old]",
         h.dir / "o\n" + h.dir / "l\n" + h.dir / "d\n" + h.dir / "[old]\n" + h.dir / "[old]/x\n" +
             h.dir / "*\n",
         h.dir / "o\n" + h.dir / "l\n" + h.dir / "d\n" + h.dir / "*\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        make_dirs(c.dir);
        write_file(h.file("treedata.zub"), c.tree);
        RunResult r = runTimed(h, {"-r", c.dir});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(read_file(h.file("treedata.zub")), c.after);
    }
}

// An append that meets the file-size limit is killed by no signal and leaves no half line:
// the next append starts on a line of its own.
TEST(Safety, FileSizeLimitLeavesNoHalfLine) {
    ZubHome h;
    const std::string dir = h.dir / "a-directory-with-a-long-enough-name";
    make_dirs(dir);
    const std::string tree = std::string(2000, 'x') + "\n";
    write_file(h.file("treedata.zub"), tree);
    write_file(h.file("alias.zub"), tree);
    for (const char *file : {"treedata.zub", "alias.zub"}) {
        SCOPED_TRACE(file);
        std::vector<std::string> args = file == std::string("alias.zub")
                                            ? std::vector<std::string>{"-l", "w"}
                                            : std::vector<std::string>{"-a"};
        RunResult r = runTimed(h, args, dir, "prlimit --fsize=2010");
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(r.err, "Zub: error: Only part of the data reached file " + h.file(file) +
                             "; that part was taken back.\nZub: error: Write access to file " +
                             h.file(file) + " denied.\n");
        EXPECT_EQ(read_file(h.file(file)), tree);
    }
}

// kill -9 at any moment of a scan added to the tree file (-A) leaves the file as it was or
// with every new line, never half a line that the next addition would join onto; the next
// run that takes the lock removes what the killed ones left beside it.
TEST(Safety, KilledAdditionLeavesTheOldFileOrTheWholeOne) {
    ZubHome h;
    const std::string root = h.dir / "disk", tree = h.file("treedata.zub");
    for (int i = 0; i < 40; i++)
        for (int j = 0; j < 60; j++)
            make_dirs(root + "/directory-" + std::to_string(i) + "/below-" + std::to_string(j));
    const std::string old = "/kept/one\n/kept/two\n";
    write_file(tree, old);
    auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(runTimed(h, {"-A", root}).status, 0);
    const long fullRun = (long)std::chrono::duration_cast<std::chrono::microseconds>(
                             std::chrono::steady_clock::now() - started)
                             .count();
    const std::string whole = read_file(tree);
    ASSERT_EQ(whole.compare(0, old.size(), old), 0);
    ASSERT_GT(whole.size(), old.size() + 2400 * 20);

    const unsigned seed = (unsigned)std::random_device()();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<long> delay(0, fullRun + fullRun / 4);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    int killed = 0;
    for (int trial = 0; trial < 100 && std::chrono::steady_clock::now() < deadline; trial++) {
        write_file(tree, old);
        pid_t pid = fork();
        if (pid == 0) {
            int null = open("/dev/null", O_RDWR);
            for (int fd = 0; fd < 3; fd++) dup2(null, fd);
            if (chdir(h.home.c_str()) != 0) _exit(126);
            exec_program({ZUB_BINARY, "-A", root}, h.env);
        }
        usleep((useconds_t)delay(random));
        kill(pid, SIGKILL);
        int st;
        waitpid(pid, &st, 0);
        if (WIFSIGNALED(st)) killed++;
        const std::string now = read_file(tree);
        EXPECT_TRUE(now == old || now == whole)
            << "trial " << trial << ": " << now.size() << " bytes, ending "
            << now.substr(now.size() < 40 ? 0 : now.size() - 40);
    }
    EXPECT_GT(killed, 0) << "no run was killed before its end";
    write_file(tree, old);
    ASSERT_EQ(runTimed(h, {"-A", root}).status, 0);
    EXPECT_EQ(read_file(tree), whole);
    RunResult left = run_program({"/usr/bin/find", h.home, "-name", "*.new-*"}, {});
    EXPECT_EQ(left.out, "");
}

// Half a line at the end of a data file (what a run killed in the middle of a write left)
// would join the next line added, and the two could name another directory: the next
// addition cuts it off first and says so, whether the addition is renamed into place or,
// where no file can be made beside it, written in place.
TEST(Safety, AdditionCutsOffAHalfLineLeftAtTheEnd) {
    struct {
        const char *what;
        const char *file;
        std::vector<std::string> args;
        bool inPlace;
    } cases[] = {
        {"-A", "treedata.zub", {"-GN", "-A", ""}, false},
        {"-A in a directory not writable", "treedata.zub", {"-GN", "-A", ""}, true},
        {"-a", "treedata.zub", {"-a"}, false},
        {"-l", "alias.zub", {"-l", "w"}, false},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        ZubHome h;
        const std::string disk = h.dir / "disk", file = h.file(c.file);
        make_dirs(disk + "/sub");
        for (auto &arg : c.args)
            if (arg.empty()) arg = disk;
        write_file(file, "/kept/one\n/kept/tw");
        std::vector<std::string> argv;
        if (c.inPlace) {
            // Root may make files anywhere: another user meets the directory's mode.
            if (geteuid() == 0) {
                ASSERT_EQ(run_program({"/bin/chown", "-R", "65534:65534", h.dir.path}, {}).status,
                          0);
                chmod(h.dir.path.c_str(), 0755);
                argv = as_user(65534);
            }
            chmod(h.home.c_str(), 0555);
        }
        argv.push_back(ZUB_BINARY);
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        RunResult r = run_program(argv, h.env, "", disk);
        chmod(h.home.c_str(), 0755);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find("Zub: error: Only part of the data reached file " + file +
                             "; that part was taken back.\n"),
                  std::string::npos)
            << r.err;
        const std::string now = read_file(file);
        const std::string added = c.file == std::string("alias.zub") ? "w " + disk + "\n"
                                  : c.args[0] == "-a"                ? disk + "\n"
                                                      : disk + "\n" + disk + "/sub\n";
        EXPECT_EQ(now, "/kept/one\n" + added);
    }
}

// An empty go script that cannot be written in full is reported, as a full one is: the
// shell could otherwise follow what an earlier run left there.
TEST(Safety, FileSizeLimitOnTheEmptyGoScriptIsReported) {
    ZubHome h;
    write_file(h.file("treedata.zub"), h.home + "/nowhere\n");
    RunResult r = runTimed(h, {"zzz"}, "", "prlimit --fsize=0");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err,
              "Zub: No directory found matching zzz\nZub: Perhaps you need to rescan the disk or "
              "path is banned.\nZub: error: Write access to file " +
                  h.file("zubgo.cmd") + " denied.\n");
}

// Parallel runs that each add a directory to the stack lose none of them.
TEST(Safety, ParallelStackWritesLoseNothing) {
    ZubHome h;
    write_file(h.file("treedata.zub"), "");
    const int n = 8;
    std::vector<std::string> dirs;
    std::vector<pid_t> pids;
    for (int i = 0; i < n; i++) dirs.push_back(h.dir / "d" + std::to_string(i));
    for (auto &d : dirs) make_dirs(d);
    for (int round = 0; round < 3; round++) {
        write_file(h.file("stack.zub"), "0 0\n/start\n");
        pids.clear();
        for (auto &d : dirs) {
            pid_t pid = fork();
            if (pid == 0) {
                RunResult r = runTimed(h, {"-c", d});
                _exit(r.status);
            }
            pids.push_back(pid);
        }
        for (pid_t pid : pids) {
            int st;
            waitpid(pid, &st, 0);
            EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
        }
        std::set<std::string> lines;
        std::stringstream in(read_file(h.file("stack.zub")));
        for (std::string line; std::getline(in, line);) lines.insert(line);
        for (auto &d : dirs) EXPECT_TRUE(lines.count(d)) << "lost " << d;
    }
}

// The temporary file a killed rewrite left is removed by the next run that takes the
// lock; a name that only looks alike stays.
TEST(Safety, LeftoverTemporaryIsRemoved) {
    ZubHome h;
    make_dirs(h.dir / "victim");
    write_file(h.file("treedata.zub"), "/a\n" + h.dir / "victim\n");
    write_file(h.file("treedata.zub.new-Ab12Cd"), std::string(100000, 'x'));
    write_file(h.file("treedata.zub.backup"), "keep\n");
    RunResult r = runTimed(h, {"-r", h.dir / "victim"});
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(file_exists(h.file("treedata.zub.new-Ab12Cd")));
    EXPECT_EQ(read_file(h.file("treedata.zub.backup")), "keep\n");
    EXPECT_EQ(read_file(h.file("treedata.zub")), "/a\n");
}
