// Faults from outside the program: runs killed in the middle of a rewrite, a full or
// read-only file system, and two runs editing one tree file at the same time. None may
// leave a truncated, mixed or lost file.
#include <dirent.h>
#include <errno.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>

#include <chrono>
#include <functional>
#include <random>
#include <set>

#include "harness.h"

using namespace zubtest;

namespace {

// Starts zub in cwd with standard input from /dev/null and both outputs in outFile. A
// positive fileLimit caps the size of every file it writes, as a full disk would.
pid_t spawnZub(const ZubHome &h, const std::vector<std::string> &args, const std::string &cwd,
               const std::string &outFile = "/dev/null", long fileLimit = 0) {
    std::vector<std::string> argv{ZUB_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    pid_t pid = fork();
    if (pid != 0) return pid;
    int in = open("/dev/null", O_RDONLY);
    int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || chdir(cwd.c_str()) != 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    if (fileLimit > 0) {
        struct rlimit limit = {(rlim_t)fileLimit, (rlim_t)fileLimit};
        setrlimit(RLIMIT_FSIZE, &limit);
        signal(SIGXFSZ, SIG_IGN);  // a failed write, not a killed run
    }
    exec_program(argv, h.env);
}

int waitStatus(pid_t pid) {
    int st = 0;
    while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}

// Names in dir that begin with base + "." other than the lock file: the temporary files
// of rewrites that never finished.
std::vector<std::string> leftovers(const std::string &dir, const std::string &base) {
    std::vector<std::string> found;
    DIR *d = opendir(dir.c_str());
    if (!d) return found;
    while (struct dirent *e = readdir(d)) {
        std::string name = e->d_name;
        if (name.rfind(base + ".", 0) == 0 && name != base + ".lock") found.push_back(name);
    }
    closedir(d);
    return found;
}

void removeLeftovers(const std::string &dir, const std::string &base) {
    for (auto &name : leftovers(dir, base)) unlink((dir + "/" + name).c_str());
}

std::string numberedLines(const char *format, int count) {
    std::string text;
    char line[128];
    for (int i = 0; i < count; i++) {
        snprintf(line, sizeof line, format, i);
        text += line;
        text += '\n';
    }
    return text;
}

// A tree of dirs directories below root, for scans that take a while.
void makeTree(const std::string &root, int width, int depth2) {
    for (int a = 0; a < width; a++)
        for (int b = 0; b < depth2; b++)
            make_dirs(root + "/branch" + std::to_string(a) + "/leaf" + std::to_string(b));
}

// One rewrite to interrupt: the file it replaces, how to put the old contents back, and
// the command.
struct Rewrite {
    const char *what;
    const char *file;  // in the home directory
    int status;        // of the whole run, not killed
    std::function<void(ZubHome &)> setup;
    std::function<std::vector<std::string>(ZubHome &)> args;
};

}  // namespace

// A run killed at any moment of a rewrite leaves the old file or the new one, each whole.
// A SIGKILL may leave the temporary file behind, which no later run reads; an interrupt
// or a termination removes it.
TEST(Faults, KilledRewriteLeavesOldOrNewFile) {
    const std::string bigTree = numberedLines("/data/d%06d/sub", 200000);
    const std::string bigStack = "5 5\n" + numberedLines("/stack/s%06d", 200000);
    std::vector<Rewrite> rewrites = {
        {"stale path cleanup", "treedata.zub", 1,  // the directory cannot be entered
         [&](ZubHome &h) { write_file(h.file("treedata.zub"), bigTree + "/gone/stalexyz\n"); },
         [](ZubHome &) { return std::vector<std::string>{"stalexyz"}; }},
        {"removal", "treedata.zub", 0,
         [&](ZubHome &h) {
             make_dirs(h.dir / "victim");
             write_file(h.file("treedata.zub"), bigTree + h.dir / "victim" + "\n");
         },
         [](ZubHome &h) {
             return std::vector<std::string>{"-r", h.dir / "victim"};
         }},
        {"stack", "stack.zub", 0,
         [&](ZubHome &h) {
             write_file(h.file("stack.zub"), bigStack);
             write_file(h.file("treedata.zub"), "");
         },
         [](ZubHome &h) {
             make_dirs(h.dir / "target");
             return std::vector<std::string>{"-z", "200000", h.dir / "target"};
         }},
        {"scan", "treedata.zub", 0,
         [](ZubHome &h) { write_file(h.file("treedata.zub"), "/old/tree\n/old/tree/file\n"); },
         [](ZubHome &h) {
             if (!file_exists(h.dir / "root")) makeTree(h.dir / "root", 60, 40);
             return std::vector<std::string>{"-S", h.dir / "root"};
         }},
    };
    std::random_device seeder;
    unsigned seed = seeder();
    std::mt19937 random(seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    for (auto &rw : rewrites) {
        SCOPED_TRACE(rw.what);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        ZubHome h;
        const std::string path = h.file(rw.file);
        auto args = rw.args(h);
        rw.setup(h);
        const std::string old = read_file(path);
        auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(waitStatus(spawnZub(h, args, h.home)), rw.status);
        // How long a whole run takes here only spreads the kills over it.
        long runMicros = std::chrono::duration_cast<std::chrono::microseconds>(
                             std::chrono::steady_clock::now() - start)
                             .count();
        const std::string fresh = read_file(path);
        ASSERT_NE(fresh, old);
        int oldSeen = 0, newSeen = 0, strays = 0;
        for (int i = 0; i < 16 && std::chrono::steady_clock::now() < deadline; i++) {
            removeLeftovers(h.home, rw.file);
            rw.setup(h);
            int sig = i % 4 == 3 ? SIGTERM : i % 4 == 2 ? SIGINT : SIGKILL;
            pid_t pid = spawnZub(h, args, h.home);
            long delay = std::uniform_int_distribution<long>(0, runMicros * 5 / 4)(random);
            struct timespec pause = {delay / 1000000, (delay % 1000000) * 1000};
            nanosleep(&pause, nullptr);
            kill(pid, sig);
            waitStatus(pid);
            const std::string now = read_file(path);
            ASSERT_TRUE(now == old || now == fresh)
                << "delay " << delay << " us, signal " << sig << ", " << now.size() << " bytes";
            (now == old ? oldSeen : newSeen)++;
            auto stray = leftovers(h.home, rw.file);
            if (sig != SIGKILL) {
                EXPECT_TRUE(stray.empty()) << "signal " << sig << ": " << stray.size() << " left";
            }
            strays += (int)stray.size();
        }
        // Whatever a killed run left, the next run works as if it were not there.
        rw.setup(h);
        ASSERT_EQ(waitStatus(spawnZub(h, args, h.home)), rw.status);
        EXPECT_EQ(read_file(path), fresh);
        printf("%s (%ld us a run): %d old, %d new, %d temporary files left by SIGKILL\n", rw.what,
               runMicros, oldSeen, newSeen, strays);
        removeLeftovers(h.home, rw.file);
    }
}

namespace {

// The home directory on a tmpfs of its own, in a mount namespace of this test process so
// that nothing outlives it. False when the machine does not allow it.
bool mountPrivateTmpfs(const std::string &dir, const char *options) {
    static int namespaceReady = -1;
    if (namespaceReady < 0)
        namespaceReady = unshare(CLONE_NEWNS) == 0 &&
                         mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return namespaceReady && mount("tmpfs", dir.c_str(), "tmpfs", 0, options) == 0;
}

// Takes a mount made by the test away before the directory under it is removed.
struct Unmount {
    std::string dir;
    ~Unmount() {
        if (!dir.empty()) umount2(dir.c_str(), MNT_DETACH);
    }
};

// Fills the file system holding dir to the last byte.
void fillUp(const std::string &dir) {
    int fd = open((dir + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    std::string block(4096, 'x');
    while (write(fd, block.data(), block.size()) > 0) {
    }
    while (write(fd, "x", 1) > 0) {
    }
    close(fd);
    int probe = open((dir + "/probe").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(probe, 0);
    EXPECT_LT(write(probe, "x", 1), 1) << "the file system is not full";
    close(probe);
    unlink((dir + "/probe").c_str());
}

// The old files of a home where nothing can be written: a tree file and a stack bigger
// than the write limit, with a directory to remove, a stale path and a scan root.
struct Stuck {
    ZubHome h;
    std::string tree, stack;
    Stuck() {
        make_dirs(h.dir / "victim");
        make_dirs(h.dir / "target");
        makeTree(h.dir / "root", 20, 10);
        tree = numberedLines("/data/long/enough/to/fill/some/room/d%05d", 400) + h.dir / "victim" +
               "\n/gone/stalexyz\n";
        stack = "0 0\n" + numberedLines("/stack/long/enough/for/some/room/s%04d", 200);
    }
    void writeOld() {
        write_file(h.file("treedata.zub"), tree);
        write_file(h.file("stack.zub"), stack);
    }
};

struct StuckCase {
    const char *what;
    std::vector<std::string> args;  // "@" stands for the test's directory
    const char *message;            // "@" stands for the home directory
    bool jumps = false;             // changes directory when the go script can be written
};

const char kTreeDenied[] = "Zub: error: Write access to file @/treedata.zub denied.\n";
const char kStackDenied[] = "Zub: error: Write access to file @/stack.zub denied.\n";
const char kScanDenied[] =
    "Zub: error: Write access to tree-file denied.\nZub: Set TEMP environment variable if "
    "this is a read-only disk.\n";

std::string expand(std::string text, const std::string &value) {
    for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + 1)) {
        text.replace(at, 1, value);
        at += value.size() - 1;
    }
    return text;
}

// Each case on a home whose writes fail: the message, status 1 (what was asked could not be
// done; a case that jumps gets 0 where the go script can still be written), the old files
// whole and no temporary file left behind. prepare runs before each case (refill, remount).
void checkStuck(Stuck &s, const std::vector<StuckCase> &cases, long fileLimit,
                const std::function<void()> &prepare, bool goScriptWritable = false) {
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        prepare();
        std::vector<std::string> args;
        for (auto &a : c.args) args.push_back(expand(a, s.h.dir.path));
        const std::string out = s.h.dir / "out";
        int status = waitStatus(spawnZub(s.h, args, s.h.dir.path, out, fileLimit));
        std::string said = read_file(out);
        EXPECT_EQ(status, c.jumps && goScriptWritable ? 0 : 1) << said;
        EXPECT_NE(said.find(expand(c.message, s.h.home)), std::string::npos) << said;
        EXPECT_EQ(read_file(s.h.file("treedata.zub")), s.tree);
        EXPECT_EQ(read_file(s.h.file("stack.zub")), s.stack);
        EXPECT_TRUE(leftovers(s.h.home, "treedata.zub").empty());
        EXPECT_TRUE(leftovers(s.h.home, "stack.zub").empty());
    }
}

const std::vector<StuckCase> kFullCases = {
    {"removal", {"-r", "@/victim"}, kTreeDenied},
    {"stale path cleanup", {"stalexyz"}, kTreeDenied},
    {"replacing scan", {"-S", "@/root"}, kScanDenied},
    {"stack write", {"-z", "500", "@/target"}, kStackDenied, true},
};

}  // namespace

TEST(Faults, FullDiskKeepsOldFiles) {
    Stuck s;
    if (!mountPrivateTmpfs(s.h.home, "size=64k"))
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root): " << strerror(errno);
    Unmount unmount{s.h.home};
    s.writeOld();
    // On a full disk the go script cannot be emptied either, which ends the run before the
    // cleanup, as on a read-only home.
    std::vector<StuckCase> cases = kFullCases;
    for (auto &c : cases)
        if (c.args == std::vector<std::string>{"stalexyz"})
            c.message = "Zub: error: Write access to file @/zubgo.cmd denied.\n";
    checkStuck(s, cases, 0, [&] {
        make_dirs(s.h.dir / "victim");
        unlink((s.h.home + "/filler").c_str());
        fillUp(s.h.home);
    });
}

// The same with every write past a size limit failing, where no file system can be filled.
TEST(Faults, WriteLimitKeepsOldFiles) {
    Stuck s;
    s.writeOld();
    checkStuck(
        s, kFullCases, 1024, [&] { make_dirs(s.h.dir / "victim"); }, true);
}

// A read-only home: every change is refused with its message, the run ends normally and
// the files stay. A replacing scan falls back to the temporary directory.
TEST(Faults, ReadOnlyHomeKeepsFiles) {
    Stuck s;
    s.writeOld();
    const std::string home = s.h.home;
    bool mounted = mountPrivateTmpfs(home, "size=1m");
    Unmount unmount{mounted ? home : ""};
    if (mounted) {
        s.writeOld();
        mounted = mount(nullptr, home.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    if (!mounted) {
        if (geteuid() == 0) GTEST_SKIP() << "root ignores permissions and no tmpfs can be mounted";
        chmod(home.c_str(), 0555);
    }
    std::vector<StuckCase> cases = {
        {"append", {"-a"}, kTreeDenied},
        {"removal", {"-r", "@/victim"}, kTreeDenied},
        {"stack write", {"-z", "500", "@/target"}, kStackDenied, true},
        // The go script cannot be emptied either, and that ends the run before the cleanup.
        {"stale path", {"stalexyz"}, "Zub: error: Write access to file @/zubgo.cmd denied.\n"},
    };
    checkStuck(s, cases, 0, [&] { make_dirs(s.h.dir / "victim"); });

    // The scan itself succeeds there; the run still ends with 1, since the go script of an
    // earlier run could not be emptied and might move the shell.
    auto r = s.h.run({"-S", s.h.dir / "root"}, "", s.h.dir.path);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(
        r.err.find(expand("Zub: error: Write access to file @/zubgo.cmd denied.\n", s.h.home)),
        std::string::npos)
        << r.err;
    EXPECT_EQ(read_file(s.h.file("treedata.zub")), s.tree);
    // The fallback lies in a private directory of this user's below TMPDIR.
    std::string fallback =
        read_file(s.h.env["TMPDIR"] + "/zub-" + std::to_string(geteuid()) + "/treedata.zub");
    EXPECT_EQ(fallback.rfind(s.h.dir / "root" + "\n", 0), 0u) << fallback.substr(0, 200);
    if (!mounted) chmod(home.c_str(), 0755);
}

// One chain of runs appends directories with -a while another removes others with -r, at
// the same time, on one tree file: every addition must survive every rewrite.
TEST(Faults, ConcurrentAppendAndRemoveLoseNothing) {
    ZubHome h;
    const int n = 50;
    std::string tree = numberedLines("/filler/f%05d", 20000);
    std::vector<std::string> added, removed;
    for (int i = 0; i < n; i++) {
        added.push_back(h.dir / "add/a" + std::to_string(i));
        removed.push_back(h.dir / "rm/r" + std::to_string(i));
        make_dirs(added.back());
        make_dirs(removed.back());
        tree += removed.back() + "\n";
    }
    write_file(h.file("treedata.zub"), tree);

    auto chain = [&](bool adding) {
        pid_t pid = fork();
        if (pid != 0) return pid;
        int failures = 0;
        for (int i = 0; i < n; i++) {
            pid_t run =
                adding ? spawnZub(h, {"-a"}, added[i]) : spawnZub(h, {"-r", removed[i]}, h.home);
            if (waitStatus(run) != 0) failures++;
        }
        _exit(failures ? 1 : 0);
    };
    pid_t adder = chain(true), remover = chain(false);
    EXPECT_EQ(waitStatus(adder), 0);
    EXPECT_EQ(waitStatus(remover), 0);

    std::set<std::string> lines;
    std::stringstream in(read_file(h.file("treedata.zub")));
    for (std::string line; std::getline(in, line);) lines.insert(line);
    int lost = 0, kept = 0;
    for (auto &dir : added) lost += !lines.count(dir);
    for (auto &dir : removed) kept += (int)lines.count(dir);
    EXPECT_EQ(lost, 0) << "additions lost";
    EXPECT_EQ(kept, 0) << "removed directories still listed";
    EXPECT_EQ(lines.size(), 20000u + n);
    for (auto &dir : removed) EXPECT_FALSE(file_exists(dir));
}
