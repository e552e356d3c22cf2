/* The watcher's event source: fanotify marks on whole file systems when the process may
 * take them (directory handle and name per event), else inotify with one watch per
 * directory and a map from watches to physical paths; the events of a burst are folded
 * into one batch. A directory that
 * appears is walked at once (its subdirectories may have been made before its watch was
 * in place) and watched; one that goes takes its watches and its lines with it. A full
 * queue or an unmounted file system loses events: the batch then asks for the root to be
 * scanned again, and the whole tree below it is watched afresh. */
#include "data/watchloop.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/fanotify.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "base/scanfs.h"
#include "base/showname.h"
#include "base/zubdir.h"
#include "core/common.h"
#include "data/scanwalk.h"
#include "records/pathtable.h"

namespace {

const uint64_t kFanMask = FAN_CREATE | FAN_DELETE | FAN_MOVED_FROM | FAN_MOVED_TO | FAN_ONDIR;
const uint32_t kMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                       IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW | IN_EXCL_UNLINK;
/* A batch closes when no event came for this long, or this long after it opened. */
const int kQuietMs = 40;
const int kLongestMs = 400;
/* Directory paths kept by handle, at most. */
const size_t kHandlePaths = 1024;
/* A marked file system's news that changed nothing wakes the watcher again only after
 * this long, so that a busy disk elsewhere costs a few wake-ups a second, not one per
 * event. */
const long kIdleWakeNs = 100 * 1000000L;

long nowMs() {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

bool atOrBelow(const char *path, const std::string &dir) {
    return strncmp(path, dir.c_str(), dir.size()) == 0 &&
           (path[dir.size()] == '\0' || path[dir.size()] == '/' || dir == "/");
}

bool atOrBelow(const std::string &path, const std::string &dir) {
    return path.size() >= dir.size() && atOrBelow(path.c_str(), dir);
}

/* A set of 64-bit digests in one flat table (0 marks a free slot): a few bytes per
 * watched directory where a node set would take several times that. */
struct DigestSet {
    std::vector<uint64_t> slots;
    size_t used = 0;

    void insert(uint64_t key) {
        key = key ? key : 1;
        if ((used + 1) * 2 > slots.size()) grow();
        size_t mask = slots.size() - 1;
        for (size_t i = key & mask;; i = (i + 1) & mask) {
            if (slots[i] == key) return;
            if (!slots[i]) {
                slots[i] = key;
                used++;
                return;
            }
        }
    }
    bool has(uint64_t key) const {
        if (slots.empty()) return false;
        key = key ? key : 1;
        size_t mask = slots.size() - 1;
        for (size_t i = key & mask; slots[i]; i = (i + 1) & mask)
            if (slots[i] == key) return true;
        return false;
    }
    void grow() {
        std::vector<uint64_t> old;
        old.swap(slots);
        slots.assign(old.empty() ? 1024 : old.size() * 2, 0);
        used = 0;
        for (uint64_t key : old)
            if (key) insert(key);
    }
};

}  // namespace

struct watchloop {
    watchloop_options options;
    int fd = -1;
    /* A file-system-wide source when privileged: no watch per directory on the file
     * systems it marked, each with a descriptor to open its directory handles by. */
    int fan = -1;
    struct Marked {
        dev_t dev;
        fsid_t fsid;
        int fd;
    };
    std::vector<Marked> marked;
    std::vector<dev_t> unmarkable;
    /* The paths of directories the marks named lately, by file system and handle: most
     * events of a busy disk come from a few directories, and each look-up by handle costs
     * an open and a readlink. Emptied when a directory moves, or when it is full. */
    std::unordered_map<std::string, std::string> handlePaths;
    /* Digests of the handles of the directories watched through marks, and of the roots'
     * parents: an event naming another parent is none of ours, and is dropped without a
     * look-up. unfiltered: a handle could not be had, so every event is looked up. */
    DigestSet fanDirs;
    bool unfiltered = false;
    /* Every directory known, with its watch, or -1 where a file-system mark covers it. */
    PathTable paths;
    /* paths' entries by watch descriptor (small numbers), as of paths' generation. */
    std::vector<PathTable::Ref> byWatch;
    unsigned byWatchGeneration = 0;
    long watched = 0;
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
static bool fanCovers(watchloop *w, const std::string &dir, dev_t dev);
static uint64_t handleKey(const void *fsid, int type, const unsigned char *bytes, unsigned n);
static void rememberHandle(watchloop *w, const std::string &dir, dev_t dev);
static void handleFan(watchloop *w, const struct fanotify_event_metadata *m);
static void applyChange(watchloop *w, uint32_t what, const std::string &path);
static PathTable::Ref entryOf(watchloop *w, int wd);
static void dropWatch(watchloop *w, int wd);

/* The entry watched by wd, 0 for none. */
static PathTable::Ref entryOf(watchloop *w, int wd) {
    if (w->byWatchGeneration != w->paths.generation()) {
        /* The paths were moved: their entries are found again. */
        std::fill(w->byWatch.begin(), w->byWatch.end(), 0);
        w->paths.forEach([w](PathTable::Ref ref, int watch) {
            if (watch >= 0 && (size_t)watch < w->byWatch.size()) w->byWatch[(size_t)watch] = ref;
        });
        w->byWatchGeneration = w->paths.generation();
    }
    return wd >= 0 && (size_t)wd < w->byWatch.size() ? w->byWatch[(size_t)wd] : 0;
}

/* Forgets the watch wd (the kernel's side is the caller's). */
static void dropWatch(watchloop *w, int wd) {
    PathTable::Ref ref = entryOf(w, wd);
    if (!ref) return;
    w->byWatch[(size_t)wd] = 0;
    w->paths.erase(ref);
    w->watched--;
}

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
    if (scanwalk_line(stored, w->options.home, w->options.homeFromEnv, w->options.excludes) != 0)
        return false;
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
    /* Each directory to walk with its parent's device, to see a mount crossed; the top's
     * own, for it crosses none. */
    struct stat topSt;
    if (lstat(top.c_str(), &topSt) != 0) return;
    std::vector<std::pair<std::string, dev_t>> stack{{top, topSt.st_dev}};
    while (!stack.empty()) {
        std::string dir = std::move(stack.back().first);
        dev_t parentDev = stack.back().second;
        stack.pop_back();
        std::string line;
        if (!treeLine(w, dir, &line)) continue;
        struct stat st;
        if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
        if (access(dir.c_str(), X_OK) != 0) continue;
        bool known = w->paths.find(dir) != 0;
        if (known && !again) continue;
        if (!known && fanCovers(w, dir, st.st_dev)) {
            bool added;
            w->paths.insert(dir, -1, &added);
            rememberHandle(w, dir, st.st_dev);
            if (report) noteAdded(w, line);
        } else if (!known) {
            if (w->watched >= w->options.cap) {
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
            /* The kernel gives one directory one watch, whatever its name was. */
            dropWatch(w, wd);
            bool added;
            PathTable::Ref ref = w->paths.insert(dir, wd, &added); /* dir was not known */
            entryOf(w, wd);                                        /* byWatch as of the insert */
            if ((size_t)wd >= w->byWatch.size()) w->byWatch.resize((size_t)wd + 1, 0);
            w->byWatch[(size_t)wd] = ref;
            w->watched++;
            if (report) noteAdded(w, line);
        }
        int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        /* A mount of a pseudo file system is listed, not entered. */
        bool crossing = parentDev != st.st_dev;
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
            if (SpecialDir(name)) continue;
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
        for (size_t i = children.size(); i-- > 0;)
            stack.emplace_back(std::move(children[i]), st.st_dev);
    }
}

/* Drops the watches of dir and everything below it. */
static void forget(watchloop *w, const std::string &dir) {
    std::vector<int> drop;
    std::vector<PathTable::Ref> marked; /* known through the file-system mark */
    auto take = [&](PathTable::Ref ref, int wd) {
        if (wd >= 0)
            drop.push_back(wd);
        else
            marked.push_back(ref);
    };
    if (w->paths.hasBelow(dir)) {
        w->paths.forEach([&](PathTable::Ref ref, int wd) {
            if (atOrBelow(w->paths.path(ref), dir)) take(ref, wd);
        });
    } else if (PathTable::Ref ref = w->paths.find(dir)) {
        take(ref, w->paths.value(ref));
    }
    for (PathTable::Ref ref : marked) w->paths.erase(ref);
    for (int wd : drop) {
        inotify_rm_watch(w->fd, wd);
        dropWatch(w, wd);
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
    PathTable::Ref known = entryOf(w, e->wd);
    if (!known) return;
    std::string dir = w->paths.path(known);
    if (e->mask & IN_IGNORED) {
        dropWatch(w, e->wd);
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
    applyChange(w,
                e->mask & (IN_DELETE | IN_MOVED_FROM) ? IN_DELETE
                : e->mask & IN_MOVED_TO               ? IN_MOVED_TO
                : e->mask & IN_CREATE                 ? IN_CREATE
                                                      : 0,
                path);
}

/* what: IN_CREATE, IN_MOVED_TO or IN_DELETE (gone or moved away), for the directory path. */
static void applyChange(watchloop *w, uint32_t what, const std::string &path) {
    if (what == IN_DELETE) {
        noteGone(w, path);
        forget(w, path);
    } else if (what == IN_MOVED_TO) {
        /* Whatever was listed at that name before is replaced. */
        noteGone(w, path);
        forget(w, path);
        watchTree(w, path, true, false);
    } else if (what == IN_CREATE) {
        watchTree(w, path, true, false);
    }
}

/* Whether the file system of dir (device dev) is marked, marking it when it can be: the
 * kernel then reports its changes without a watch per directory. */
static bool fanCovers(watchloop *w, const std::string &dir, dev_t dev) {
    if (w->fan < 0) return false;
    for (const auto &m : w->marked)
        if (m.dev == dev) return true;
    for (dev_t d : w->unmarkable)
        if (d == dev) return false;
    struct statfs sf;
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    /* File systems that give no handles refuse the mark: inotify watches them. */
    if (fd < 0 || fstatfs(fd, &sf) != 0 ||
        fanotify_mark(w->fan, FAN_MARK_ADD | FAN_MARK_FILESYSTEM, kFanMask, fd, NULL) != 0) {
        if (fd >= 0) close(fd);
        w->unmarkable.push_back(dev);
        return false;
    }
    w->marked.push_back({dev, sf.f_fsid, fd});
    return true;
}

static uint64_t handleKey(const void *fsid, int type, const unsigned char *bytes, unsigned n) {
    uint64_t h = 0xcbf29ce484222325ull;
    auto mix = [&h](const unsigned char *p, size_t len) {
        for (size_t i = 0; i < len; i++) h = (h ^ p[i]) * 0x100000001b3ull;
    };
    mix((const unsigned char *)fsid, sizeof(fsid_t));
    mix((const unsigned char *)&type, sizeof type);
    mix(bytes, n);
    return h;
}

static void rememberHandle(watchloop *w, const std::string &dir, dev_t dev) {
    const fsid_t *fsid = nullptr;
    for (const auto &m : w->marked)
        if (m.dev == dev) fsid = &m.fsid;
    union {
        struct file_handle fh;
        char room[sizeof(struct file_handle) + MAX_HANDLE_SZ];
    } h;
    h.fh.handle_bytes = MAX_HANDLE_SZ;
    int mountId;
    if (!fsid || name_to_handle_at(AT_FDCWD, dir.c_str(), &h.fh, &mountId, 0) != 0) {
        w->unfiltered = true;
        return;
    }
    w->fanDirs.insert(handleKey(fsid, h.fh.handle_type, h.fh.f_handle, h.fh.handle_bytes));
}

/* One file-system event: the directory it names, from the parent's handle and the name. */
static void handleFan(watchloop *w, const struct fanotify_event_metadata *m) {
    if (m->mask & FAN_Q_OVERFLOW) {
        lostEvents(w);
        return;
    }
    if (!(m->mask & FAN_ONDIR)) return; /* files are none of our business */
    const char *info = (const char *)m + m->metadata_len;
    const char *end = (const char *)m + m->event_len;
    while (info + sizeof(struct fanotify_event_info_header) <= end) {
        const struct fanotify_event_info_fid *fid = (const struct fanotify_event_info_fid *)info;
        if (fid->hdr.len == 0) break;
        if (fid->hdr.info_type != FAN_EVENT_INFO_TYPE_DFID_NAME) {
            info += fid->hdr.len;
            continue;
        }
        struct file_handle *handle = (struct file_handle *)fid->handle;
        const char *name = (const char *)handle->f_handle + handle->handle_bytes;
        if (strpbrk(name, "\n\r")) return;
        if (!w->unfiltered && !w->fanDirs.has(handleKey(&fid->fsid, handle->handle_type,
                                                        handle->f_handle, handle->handle_bytes)))
            return;
        std::string key((const char *)&fid->fsid, sizeof fid->fsid);
        key.append((const char *)&handle->handle_type, sizeof handle->handle_type);
        key.append((const char *)handle->f_handle, handle->handle_bytes);
        auto known = w->handlePaths.find(key);
        std::string dir;
        if (known != w->handlePaths.end()) {
            dir = known->second;
        } else {
            int mountFd = -1;
            for (const auto &mk : w->marked)
                if (memcmp(&mk.fsid, &fid->fsid, sizeof mk.fsid) == 0) mountFd = mk.fd;
            if (mountFd < 0) return;
            int fd = open_by_handle_at(mountFd, handle, O_PATH | O_CLOEXEC);
            if (fd < 0) return; /* the parent is gone too; its own event tells */
            char link[64], found[DD_MAXPATH];
            snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
            ssize_t n = readlink(link, found, sizeof found - 1);
            close(fd);
            if (n <= 0) return;
            found[n] = '\0';
            dir = found;
            if (w->handlePaths.size() >= kHandlePaths) w->handlePaths.clear();
            w->handlePaths.emplace(key, dir);
        }
        std::string path = dir == "/" ? "/" + std::string(name) : dir + "/" + name;
        /* A directory moved: the paths of those below it are no longer what was kept. */
        if (m->mask & (FAN_MOVED_FROM | FAN_MOVED_TO)) w->handlePaths.clear();
        bool watched = false;
        for (const auto &root : w->options.roots) watched = watched || atOrBelow(path, root);
        if (!watched) return;
        uint32_t what = m->mask & (FAN_DELETE | FAN_MOVED_FROM) ? IN_DELETE
                        : m->mask & FAN_MOVED_TO                ? IN_MOVED_TO
                        : m->mask & FAN_CREATE                  ? IN_CREATE
                                                                : 0;
        applyChange(w, what, path);
        return;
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
    /* Needs the privilege to mark whole file systems; without it inotify does it all. */
    if (!options->inotifyOnly)
        w->fan = fanotify_init(FAN_CLASS_NOTIF | FAN_REPORT_DFID_NAME | FAN_NONBLOCK | FAN_CLOEXEC,
                               O_RDONLY | O_LARGEFILE);
    for (const auto &root : w->options.roots) {
        watchTree(w, root, false, false);
        /* The root's own going is told in its parent. */
        struct stat st;
        std::string up = root.substr(0, root.rfind('/'));
        if (up.empty()) up = "/";
        if (w->fan >= 0 && root != "/" && lstat(up.c_str(), &st) == 0) {
            for (const auto &m : w->marked)
                if (m.dev == st.st_dev) rememberHandle(w, up, st.st_dev);
        }
    }
    return w;
}

long watchloop_watched(const watchloop *w) { return w->watched; }

void watchloop_close(watchloop *w) {
    if (!w) return;
    close(w->fd);
    if (w->fan >= 0) close(w->fan);
    for (const auto &m : w->marked) close(m.fd);
    delete w;
}

int watchloop_wait(watchloop *w, int stop, watch_batch *batch) {
    batch->gone.clear();
    batch->added.clear();
    batch->rescan.clear();
    w->batch = batch;
    w->addedSet.clear();
    alignas(struct inotify_event) char buffer[64 * 1024];
    /* When the batch opened and when it last changed; -1 while it is empty. */
    long opened = -1, changed = -1;
    size_t items = 0;
    for (;;) {
        struct pollfd fds[3] = {{w->fd, POLLIN, 0}, {stop, POLLIN, 0}, {w->fan, POLLIN, 0}};
        int timeout = -1;
        if (opened >= 0) {
            /* It closes when no change came for a moment, or when it is old enough; news
             * that changed nothing does not hold it open. */
            long due = std::min(opened + kLongestMs, changed + kQuietMs);
            long left = due - nowMs();
            if (left <= 0) break;
            timeout = (int)left;
        }
        int n = poll(fds, w->fan >= 0 ? 3 : 2, timeout);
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
        if (n == 0) continue;
        bool fanRead = false;
        if (w->fan >= 0 && (fds[2].revents & POLLIN)) {
            ssize_t got = read(w->fan, buffer, sizeof buffer);
            /* The kernel packs events at 4-byte steps while the metadata wants 8: each one is
             * read from a copy of its own. */
            alignas(struct fanotify_event_metadata) char event[4096];
            const size_t lenAt = offsetof(struct fanotify_event_metadata, event_len);
            for (ssize_t at = 0; got - at >= (ssize_t)FAN_EVENT_METADATA_LEN;) {
                uint32_t len;
                memcpy(&len, buffer + at + lenAt, sizeof len);
                if (len < FAN_EVENT_METADATA_LEN || (ssize_t)len > got - at) break;
                if (len > sizeof event) {
                    lostEvents(w); /* none is this long; a rescan cannot be wrong */
                } else {
                    memcpy(event, buffer + at, len);
                    handleFan(w, (const struct fanotify_event_metadata *)event);
                }
                at += len;
            }
            fanRead = got > 0;
        }
        if (fds[0].revents & POLLIN) {
            ssize_t got = read(w->fd, buffer, sizeof buffer);
            for (ssize_t at = 0; got > 0 && at < got;) {
                const struct inotify_event *e = (const struct inotify_event *)(buffer + at);
                handle(w, e);
                at += (ssize_t)(sizeof *e + e->len);
            }
        }
        /* A batch opens with its first change: the files and other directories of a marked
         * file system say nothing to it. */
        size_t now = batch->added.size() + batch->gone.size() + batch->rescan.size();
        if (now != items) {
            items = now;
            changed = nowMs();
            if (opened < 0) opened = changed;
        }
        if (fanRead && opened < 0) {
            struct timespec pause = {0, kIdleWakeNs};
            nanosleep(&pause, nullptr);
        }
    }
    w->batch = nullptr;
    return 1;
}
