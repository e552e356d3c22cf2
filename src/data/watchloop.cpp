/* The watcher's event source, on inotify: one watch per directory, a map from watches to
 * physical paths, and the events of a burst folded into one batch. A directory that
 * appears is walked at once (its subdirectories may have been made before its watch was
 * in place) and watched; one that goes takes its watches and its lines with it. A full
 * queue or an unmounted file system loses events: the batch then asks for the root to be
 * scanned again, and the whole tree below it is watched afresh. */
#include "data/watchloop.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <unordered_map>
#include <unordered_set>

#include "base/scanfs.h"
#include "base/showname.h"
#include "core/common.h"
#include "data/scanwalk.h"

namespace {

const uint32_t kMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                       IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW | IN_EXCL_UNLINK;
/* A batch closes when no event came for this long, or this long after it opened. */
const int kQuietMs = 40;
const int kLongestMs = 400;

long nowMs() {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

bool atOrBelow(const std::string &path, const std::string &dir) {
    return path.size() >= dir.size() && path.compare(0, dir.size(), dir) == 0 &&
           (path.size() == dir.size() || path[dir.size()] == '/' || dir == "/");
}

}  // namespace

struct watchloop {
    watchloop_options options;
    int fd = -1;
    std::unordered_map<int, std::string> byWatch;
    std::unordered_map<std::string, int> byPath;
    bool capTold = false;
    /* The batch being gathered. */
    watch_batch *batch = nullptr;
    std::unordered_set<std::string> addedSet;
};

static bool treeLine(watchloop *w, const std::string &path, std::string *line);
static void watchTree(watchloop *w, const std::string &top, bool report, bool again);
static void forget(watchloop *w, const std::string &dir);
static void noteGone(watchloop *w, const std::string &path);
static void noteAdded(watchloop *w, const std::string &line);
static void handle(watchloop *w, const struct inotify_event *e);
static void lostEvents(watchloop *w);
static void tellCap(long cap, const char *dir);

static void tellCap(long cap, const char *dir) {
    fprintf(stderr,
            _("Zub: watching %ld directories, half of fs.inotify.max_user_watches, the\n"
              "Zub: most allowed; %s and the others left unwatched are kept\n"
              "Zub: current by the timer's rescan.\n"),
            cap, showname(stderr, dir));
}

long watchloop_default_cap(void) {
    long max = 8192; /* the kernel's old default */
    FILE *f = fopen("/proc/sys/fs/inotify/max_user_watches", "r");
    if (f) {
        if (fscanf(f, "%ld", &max) != 1) max = 8192;
        fclose(f);
    }
    return max / 2 > 1 ? max / 2 : 1;
}

/* The tree-file line of the directory at path; false when a scan would leave it out. */
static bool treeLine(watchloop *w, const std::string &path, std::string *line) {
    if (path.size() >= DD_MAXPATH) return false;
    char stored[DD_MAXPATH];
    memcpy(stored, path.c_str(), path.size() + 1);
    if (scanwalk_line(stored, w->options.homeFromEnv, w->options.excludes) != 0) return false;
    *line = stored;
    return true;
}

static void noteAdded(watchloop *w, const std::string &line) {
    if (!w->batch || !w->addedSet.insert(line).second) return;
    w->batch->added.push_back(line);
}

/* What was added below path in this batch goes again; path's lines go from the file. */
static void noteGone(watchloop *w, const std::string &path) {
    std::string line;
    if (!w->batch || !treeLine(w, path, &line)) return;
    std::vector<std::string> &added = w->batch->added;
    size_t kept = 0;
    for (size_t i = 0; i < added.size(); i++) {
        if (atOrBelow(added[i], line))
            w->addedSet.erase(added[i]);
        else
            added[kept++] = added[i];
    }
    added.resize(kept);
    w->batch->gone.push_back(line);
}

/* Watches top and the directories below it as a scan would walk them: not below excluded
 * ones, names with line breaks or pseudo file systems. report: each directory newly
 * watched is a line added. again: directories watched already are walked too. */
static void watchTree(watchloop *w, const std::string &top, bool report, bool again) {
    std::vector<std::string> stack{top};
    while (!stack.empty()) {
        std::string dir = stack.back();
        stack.pop_back();
        std::string line;
        if (!treeLine(w, dir, &line)) continue;
        struct stat st;
        if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
        if (access(dir.c_str(), X_OK) != 0) continue;
        bool known = w->byPath.count(dir) != 0;
        if (known && !again) continue;
        if (!known) {
            if ((long)w->byWatch.size() >= w->options.cap) {
                if (!w->capTold) tellCap(w->options.cap, dir.c_str());
                w->capTold = true;
                if (report) noteAdded(w, line);
                continue;
            }
            int wd = inotify_add_watch(w->fd, dir.c_str(), kMask);
            if (wd < 0) {
                /* Unreadable: listed as a scan lists it, nothing below. */
                if (report) noteAdded(w, line);
                continue;
            }
            auto old = w->byWatch.find(wd);
            if (old != w->byWatch.end() && old->second != dir) w->byPath.erase(old->second);
            w->byWatch[wd] = dir;
            w->byPath[dir] = wd;
            if (report) noteAdded(w, line);
        }
        int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        /* A mount of a pseudo file system is listed, not entered. */
        bool crossing = false;
        if (dir != top) {
            struct stat parent;
            std::string up = dir.substr(0, dir.rfind('/'));
            crossing =
                lstat(up.empty() ? "/" : up.c_str(), &parent) == 0 && parent.st_dev != st.st_dev;
        }
        if (crossing && !w->options.pseudo && scanfs_is_pseudo(fd)) {
            close(fd);
            continue;
        }
        DIR *d = fdopendir(fd);
        if (!d) {
            close(fd);
            continue;
        }
        std::vector<std::string> children;
        while (struct dirent *e = readdir(d)) {
            const char *name = e->d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
                continue;
            if (strpbrk(name, "\n\r")) continue;
            unsigned char type = e->d_type;
            if (type == DT_UNKNOWN) {
                struct stat cs;
                if (fstatat(dirfd(d), name, &cs, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(cs.st_mode))
                    type = DT_DIR;
            }
            if (type == DT_DIR)
                children.push_back(dir == "/" ? "/" + std::string(name) : dir + "/" + name);
        }
        closedir(d);
        /* Parents before children, siblings in the order listed. */
        for (size_t i = children.size(); i-- > 0;) stack.push_back(children[i]);
    }
}

/* Drops the watches of dir and everything below it. */
static void forget(watchloop *w, const std::string &dir) {
    std::vector<int> drop;
    for (const auto &kv : w->byPath)
        if (atOrBelow(kv.first, dir)) drop.push_back(kv.second);
    for (int wd : drop) {
        inotify_rm_watch(w->fd, wd);
        auto it = w->byWatch.find(wd);
        if (it != w->byWatch.end()) {
            w->byPath.erase(it->second);
            w->byWatch.erase(it);
        }
    }
}

/* Every root is scanned again and watched afresh. */
static void lostEvents(watchloop *w) {
    w->batch->rescan = w->options.roots;
    w->batch->added.clear();
    w->batch->gone.clear();
    w->addedSet.clear();
    watch_batch *batch = w->batch;
    w->batch = nullptr; /* the rescan lists everything */
    for (const auto &root : w->options.roots) watchTree(w, root, false, true);
    w->batch = batch;
}

static void handle(watchloop *w, const struct inotify_event *e) {
    if (e->mask & IN_Q_OVERFLOW) {
        lostEvents(w);
        return;
    }
    auto it = w->byWatch.find(e->wd);
    if (it == w->byWatch.end()) return;
    std::string dir = it->second;
    if (e->mask & IN_IGNORED) {
        w->byPath.erase(dir);
        w->byWatch.erase(it);
        return;
    }
    if (e->mask & IN_UNMOUNT) {
        lostEvents(w);
        return;
    }
    if (e->mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
        /* Only a root's own going matters here; below it, its parent tells. */
        for (const auto &root : w->options.roots)
            if (root == dir) {
                noteGone(w, dir);
                forget(w, dir);
            }
        return;
    }
    if (!(e->mask & IN_ISDIR) || e->len == 0 || strpbrk(e->name, "\n\r")) return;
    std::string path = dir == "/" ? "/" + std::string(e->name) : dir + "/" + e->name;
    if (e->mask & (IN_DELETE | IN_MOVED_FROM)) {
        noteGone(w, path);
        forget(w, path);
    } else if (e->mask & IN_MOVED_TO) {
        /* Whatever was listed at that name before is replaced. */
        noteGone(w, path);
        forget(w, path);
        watchTree(w, path, true, false);
    } else if (e->mask & IN_CREATE) {
        watchTree(w, path, true, false);
    }
}

watchloop *watchloop_open(const watchloop_options *options) {
    int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) {
        fprintf(stderr, _("Zub: error: No notification queue from the kernel: %s\n"),
                strerror(errno));
        return NULL;
    }
    watchloop *w = new watchloop;
    w->options = *options;
    w->fd = fd;
    for (const auto &root : w->options.roots) watchTree(w, root, false, false);
    return w;
}

long watchloop_watched(const watchloop *w) { return (long)w->byWatch.size(); }

void watchloop_close(watchloop *w) {
    if (!w) return;
    close(w->fd);
    delete w;
}

int watchloop_wait(watchloop *w, int stop, watch_batch *batch) {
    batch->gone.clear();
    batch->added.clear();
    batch->rescan.clear();
    w->batch = batch;
    w->addedSet.clear();
    alignas(struct inotify_event) char buffer[64 * 1024];
    long opened = -1;
    for (;;) {
        struct pollfd fds[2] = {{w->fd, POLLIN, 0}, {stop, POLLIN, 0}};
        int timeout = -1;
        if (opened >= 0) {
            long left = opened + kLongestMs - nowMs();
            timeout = (int)(left < kQuietMs ? (left > 0 ? left : 0) : kQuietMs);
        }
        int n = poll(fds, 2, timeout);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            fprintf(stderr, _("Zub: error: Waiting for changes failed: %s\n"), strerror(errno));
            w->batch = nullptr;
            return -1;
        }
        if (fds[1].revents) {
            w->batch = nullptr;
            return 0;
        }
        if (n == 0 || (opened >= 0 && nowMs() - opened >= kLongestMs)) {
            if (opened >= 0) break;
            continue;
        }
        if (!(fds[0].revents & POLLIN)) continue;
        ssize_t got = read(w->fd, buffer, sizeof buffer);
        if (got <= 0) continue;
        if (opened < 0) opened = nowMs();
        for (ssize_t at = 0; at < got;) {
            const struct inotify_event *e = (const struct inotify_event *)(buffer + at);
            handle(w, e);
            at += (ssize_t)(sizeof *e + e->len);
        }
    }
    w->batch = nullptr;
    return 1;
}
