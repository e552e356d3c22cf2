// zub-watch end to end: started on a root, it keeps the tree file listing what a full scan
// of the root lists while directories are made, renamed and removed, as root and as an
// ordinary user, after more changes than its queue holds, and it stops cleanly on SIGTERM.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"

using namespace zubtest;

namespace {

std::vector<std::string> sortedLines(const std::string &text) {
    std::vector<std::string> lines;
    std::stringstream ss(text);
    for (std::string line; std::getline(ss, line);) lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

class Watch : public ::testing::Test {
   public:
    ZubHome h;
    std::string root, log;
    pid_t pid = -1;
    pid_t watcher = -1; /* pid, kept after the stop */

    void SetUp() override {
        chmod(h.dir.path.c_str(), 0755);
        root = h.dir.path + "/watched";
        log = h.dir.path + "/watch.log";
        make_dirs(root + "/a/b");
        make_dirs(root + "/c");
    }
    void TearDown() override {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }

    void start(bool asOther) {
        std::vector<std::string> argv;
        if (asOther)
            argv = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
        argv.insert(argv.end(), {ZUB_WATCH_BINARY, root});
        pid = watcher = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(fd, 1);
            dup2(fd, 2);
            exec_program(argv, h.env);
        }
    }

    /* What a scan reading every directory of root lists. */
    std::vector<std::string> fullScan() {
        auto env = h.env;
        env["HOME"] = h.dir.path + "/full";
        env["ZUBSCANRECORD"] = "0";
        make_dirs(env["HOME"]);
        run_program({ZUB_BINARY, "-S", root, "-GN"}, env, "", env["HOME"]);
        return sortedLines(read_file(env["HOME"] + "/treedata.zub"));
    }

    /* Polls until the tree file lists what a full scan lists; false after the time. */
    bool settles(const char *what, int seconds = 10) {
        std::vector<std::string> want = fullScan(), got;
        for (int i = 0; i < seconds * 50; i++) {
            got = sortedLines(read_file(h.file("treedata.zub")));
            if (got == want) return true;
            struct timespec pause = {0, 20 * 1000000};
            nanosleep(&pause, nullptr);
        }
        std::string have, should;
        for (auto &l : got) have += l + "\n";
        for (auto &l : want) should += l + "\n";
        ADD_FAILURE() << what << ": the tree file\n" << have << "is not the full scan\n" << should;
        return false;
    }

    /* The watcher's inotify watches, and whether it took a file-system mark. */
    void sources(long *watches, bool *marks) {
        *watches = 0;
        *marks = false;
        std::string fds = "/proc/" + std::to_string(pid) + "/fdinfo";
        for (int fd = 0; fd < 64; fd++) {
            std::ifstream in(fds + "/" + std::to_string(fd));
            for (std::string line; std::getline(in, line);) {
                if (line.rfind("inotify wd:", 0) == 0) (*watches)++;
                if (line.rfind("fanotify mnt_id:", 0) == 0 || line.rfind("fanotify sdev:", 0) == 0)
                    *marks = true;
            }
        }
    }

    /* The last lines of zub -V: whether a watcher runs, how old the tree file is. */
    std::string status() {
        RunResult r = run_program({ZUB_BINARY, "-V"}, h.env, "", h.home);
        size_t at = r.out.find("Watcher:");
        return at == std::string::npos ? r.out : r.out.substr(at);
    }

    int stop() {
        kill(pid, SIGTERM);
        int st = 0;
        waitpid(pid, &st, 0);
        pid = -1;
        return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    }

    /* Makes, renames and removes directories, checking the tree file after each. */
    void changes(bool ownStatus = true) {
        ASSERT_TRUE(settles("start"));
        make_dirs(root + "/new/sub/deeper");
        make_dirs(root + "/with blank/ and more ");
        ASSERT_TRUE(settles("subtrees made"));
        make_dirs(root + "/line\nbreak/below");  // left out, as a scan leaves it out
        make_dirs(root + "/after");
        ASSERT_TRUE(settles("a name with a line break"));
        ASSERT_EQ(rename((root + "/a").c_str(), (root + "/new/sub/a moved").c_str()), 0);
        ASSERT_TRUE(settles("subtree renamed into another"));
        make_dirs(root + "/empty");
        ASSERT_EQ(rename((root + "/c").c_str(), (root + "/empty").c_str()), 0);
        ASSERT_TRUE(settles("renamed over an empty directory"));
        remove_tree(root + "/new");
        ASSERT_TRUE(settles("subtree removed"));
        for (int i = 0; i < 300; i++)
            make_dirs(root + "/burst/" + std::to_string(i % 30) + "/" + std::to_string(i));
        ASSERT_TRUE(settles("a burst"));
        std::string running = status();
        EXPECT_EQ(stop(), 0);
        if (!ownStatus) return;
        EXPECT_EQ(running.rfind("Watcher: running, process " + std::to_string(watcher) +
                                    ".\n"
                                    "Tree file last changed ",
                                0),
                  0u)
            << running;
        EXPECT_EQ(status().rfind("Watcher: not running.\nTree file last changed ", 0), 0u);
    }
};

TEST_F(Watch, FollowsChangesAsRootThroughAFileSystemMark) {
    if (geteuid() != 0) GTEST_SKIP() << "the ordinary-user case covers this user";
    start(false);
    ASSERT_TRUE(settles("start"));
    long watches;
    bool marks;
    sources(&watches, &marks);
    EXPECT_TRUE(marks);
    EXPECT_EQ(watches, 0);
    changes();
}

TEST_F(Watch, FollowsChangesAsRootWithInotifyWhenAsked) {
    if (geteuid() != 0) GTEST_SKIP() << "the ordinary-user case covers this user";
    h.env["ZUBWATCHINOTIFY"] = "1";
    start(false);
    ASSERT_TRUE(settles("start"));
    long watches;
    bool marks;
    sources(&watches, &marks);
    EXPECT_FALSE(marks);
    EXPECT_EQ(watches, 4);  // watched, a, a/b, c
    changes();
}

TEST_F(Watch, FollowsChangesAsAnOrdinaryUser) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run the watcher as a second user";
    std::string chown = "chown -R 65534:65534 '" + root + "' '" + h.home + "'";
    ASSERT_EQ(system(chown.c_str()), 0);
    start(true);
    ASSERT_TRUE(settles("start"));
    long watches;
    bool marks;
    sources(&watches, &marks);
    EXPECT_FALSE(marks);
    EXPECT_EQ(watches, 4);
    /* Its status file is its user's, not one zub run by root trusts. */
    changes(false);
}

/* Stopped, it cannot read its queue: more changes than the queue holds are lost, and the
 * rescan after the overflow puts the tree file right. */
void overflows(Watch *t, long queue) {
    t->start(false);
    ASSERT_TRUE(t->settles("start"));
    kill(t->pid, SIGSTOP);
    // In a watched directory: one event each.
    for (long i = 0; i < queue + 1000; i++)
        mkdir((t->root + "/c/" + std::to_string(i)).c_str(), 0755);
    kill(t->pid, SIGCONT);
    ASSERT_TRUE(t->settles("after the overflow", 60));
    make_dirs(t->root + "/later");
    ASSERT_TRUE(t->settles("watched again after the rescan"));
    EXPECT_EQ(t->stop(), 0);
    std::string said = read_file(t->log);
    size_t scans = 0;
    for (size_t at = said.find("Scanning disk"); at != std::string::npos;
         at = said.find("Scanning disk", at + 1))
        scans++;
    EXPECT_GE(scans, 2u) << said;
}

long queueSize() {
    long queue = 16384;
    std::ifstream in("/proc/sys/fs/inotify/max_queued_events");
    in >> queue;
    return queue;
}

TEST_F(Watch, QueueOverflowEndsInARescan) {
    long queue = queueSize();
    if (queue > 200000) GTEST_SKIP() << "a queue of " << queue << " events takes too long to fill";
    /* As root: the file-system mark's queue (its length is the kernel's, 16384). */
    overflows(this, geteuid() == 0 ? std::max(queue, 16384L) : queue);
}

TEST_F(Watch, QueueOverflowOfWatchesEndsInARescan) {
    if (geteuid() != 0) GTEST_SKIP() << "the test above uses watches for this user";
    long queue = queueSize();
    if (queue > 200000) GTEST_SKIP() << "a queue of " << queue << " events takes too long to fill";
    h.env["ZUBWATCHINOTIFY"] = "1";
    overflows(this, queue);
}

}  // namespace
