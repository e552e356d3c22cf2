/* The directory walk of the disk scanner. Directories are read through descriptors
 * (openat and getdents relative to the parent), so the walk never changes the current
 * directory and several threads can walk at once.
 *
 * The file must come out exactly as a one-thread depth-first walk writes it. Each thread
 * walks a piece of the tree depth first into its own output blocks; a thread that sees
 * another idle hands it the unvisited siblings at the shallowest level of its walk and
 * leaves a reference to that piece in its output where those siblings' lines belong. One
 * writer follows the blocks and references in order. Idle threads take the piece that
 * comes first in the file. Memory stays bounded by a few megabytes of lines whatever the
 * size of the tree: once the output buffered ahead of the writer passes a limit, the
 * thread the writer waits for (and those it handed work to) keep handing off the
 * directories that come next after their own, and a thread whose work lies further on
 * hands all its unvisited work back and takes those; past twice the limit, only work near
 * the writer goes on. Otherwise the writer would wait on one thread reading one directory
 * at a time while the rest sat idle with the backlog full. */
#include "data/scanwalk.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <linux/openat2.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/cpus.h"
#include "base/scanfs.h"
#include "base/showname.h"
#include "base/wfixpath.h"
#include "base/zubdir.h"
#include "core/common.h"
#include "data/pathlist.h"

namespace {

/* Output is handed over in blocks of about this size. */
const long kBlockSize = 64 * 1024;
/* Lines buffered ahead of the writer before threads whose work lies further on than some
 * queued work give theirs back and take that; past twice as much, every thread but the one
 * the writer waits for gives its work back, but those near it, which go on up to three
 * times as much. */
const long kBufferedLimit = 5L * 512 * 1024;
/* Over the limit, a thread looks for queued work before its own every this many
 * directories: it takes the lock to look. */
const long kLookEvery = 16;
/* Levels of one walk that keep their descriptor, and below them the deepest levels that
 * keep theirs; one further up gives its own up, and is opened again from the deepest kept
 * level above it, without following any link, when its walk comes back to it: a deep tree
 * cannot exhaust descriptors. */
const size_t kKeptDescriptors = 24;
const size_t kDeepDescriptors = 8;
const size_t kDentsBuffer = 32 * 1024;
/* A '\0' never occurs in a line: it brackets a message for standard output in a block. */
const char kMessageMark = '\0';

struct Task;

/* One piece of a task's output: lines, or the place where another task's output goes. */
struct Item {
    std::string bytes;
    Task *ref = nullptr;
};

/* A piece of the walk: the directories named in names (NUL-separated), children of parent,
 * or for the first task the start directory itself. key is the position of the first of
 * them in the tree (child indices from the start), which orders tasks as the file does. */
struct Task {
    std::vector<unsigned> key;
    std::string parent; /* physical path, for the lines only */
    int parentFd = -1;  /* owned until the task runs: the parent is never looked up by name */
    dev_t parentDev = 0;
    ino_t parentIno = 0;
    bool leafLinks = false; /* the parent level's, as the walk that handed it on knew it */
    std::string names;
    bool isStart = false;
    std::deque<Item> items; /* guarded by Shared::lock */
    bool done = false;
    /* Handed off just after the place the writer waits for: may run further past the
     * limits, since the writer needs its lines next. */
    bool near = false;
};

struct TaskLater {
    bool operator()(const Task *a, const Task *b) const { return a->key > b->key; }
};

/* Everything the threads share. */
struct Shared {
    const scanwalk_job *job;
    bool direct = false; /* one thread: blocks go straight to the file */
    bool searchAll = false;
    uid_t euid = 0;
    size_t blockSize = kBlockSize;
    long limit = kBufferedLimit;
    long hardLimit = 2 * kBufferedLimit;
    long nearLimit = 3 * kBufferedLimit;

    std::mutex lock;
    std::condition_variable work;  /* idle threads */
    std::condition_variable ready; /* the writer */
    std::vector<Task *> queue;     /* a heap, earliest in the file on top */
    int running = 0;
    int idle = 0;
    bool finished = false;
    bool writerWaiting = false;
    Task *current = nullptr; /* the task the writer is reading */
    /* Written blocks, empty, for the threads to fill again: a block made by one thread and
     * freed by the writer would stay in that thread's heap, and the heaps of many threads
     * would hold several backlogs' worth. */
    std::vector<std::string> spare;
    size_t mostSpare = 0;

    std::atomic<int> hungry{0};
    std::atomic<int> queued{0};
    std::atomic<int> nearQueued{0};
    std::atomic<long> buffered{0};
    std::atomic<Task *> currentFast{nullptr};
    std::atomic<long> lines{0};
    std::atomic<long> reused{0};

    /* Progress in the one-thread walk. */
    struct timespec lastDraw = {0, 0};
};

/* One directory on a thread's way down. */
struct Level {
    int fd = -1;
    dev_t dev = 0;
    ino_t ino = 0;
    size_t rawLength = 0;
    size_t namesBegin = 0; /* the children, in the thread's name arena */
    size_t cursor = 0;     /* next child to visit */
    size_t end = 0;
    unsigned index = 0;       /* index in the tree of the child at cursor */
    std::vector<Task *> refs; /* handed-off siblings, written after the children */
    /* The file system's link counts tell which children have no subdirectories. */
    bool leafLinks = false;
};

struct Walker {
    Shared *shared;
    Task *task = nullptr;
    std::vector<Level> levels;
    std::vector<unsigned> keyBase; /* the tree position of levels[0] */
    std::string arena;
    std::string block;
    char raw[DD_MAXPATH + NAME_MAX + 2]; /* room for a name past the limit, to report it */
    size_t rawLength = 0;
    char stored[DD_MAXPATH];
    std::vector<char> dents;
    long lines = 0;
    long untilLook = 0;
    long reused = 0;
    std::string entries; /* for the new scan record */
    size_t hint = 0;     /* where in the previous record the walk is */
};

/* What the previous record said of one directory, once it was asked. */
struct RecordLook {
    bool done = false;
    bool unchanged = false;
    const char *names = nullptr; /* its subdirectories, when unchanged */
    size_t length = 0;
};

bool lateClock(struct timespec *last);
void publish(Walker *w, Task *ref);
void emitMessage(Walker *w, const char *name);
int levelFd(Walker *w, size_t k);
int openChild(const char *path, int base, int *readable);
bool mayEnter(Walker *w, int parentFd, const char *path, const struct stat *st);
void readChildren(Walker *w, Level *level, int fd);
bool writeLine(Walker *w);
bool recordedChildren(Walker *w, Level *level, const struct stat *st, const RecordLook *look);
void remember(Walker *w, const struct stat *st, const char *names, size_t length);
void flushEntries(Walker *w);
bool unchangedChild(Walker *w, int base, const char *path, const struct stat *st, dev_t parentDev,
                    RecordLook *look, bool *entered);
bool visit(Walker *w, int fd, bool readable, const struct stat *st, bool crossing,
           const RecordLook *look = nullptr);
void runTask(Walker *w, Task *task);
void walkLevels(Walker *w);
bool handOff(Walker *w, size_t at, bool near);
void handOffAfterNext(Walker *w, size_t k, bool near);
void handOffNearest(Walker *w);
bool giveBack(Walker *w);
bool fartherThanQueued(Walker *w);
Task *takeTask(Shared *s);
void writeBytes(Shared *s, const std::string &bytes);
void workerLoop(Shared *s);
void writerLoop(Shared *s, Task *root);

bool lateClock(struct timespec *last) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    long ms = (now.tv_sec - last->tv_sec) * 1000 + (now.tv_nsec - last->tv_nsec) / 1000000;
    if (ms < 100) return false;
    *last = now;
    return true;
}

/* Writes a block's lines and its bracketed messages. */
void writeBytes(Shared *s, const std::string &bytes) {
    const char *p = bytes.data();
    const char *end = p + bytes.size();
    while (p < end) {
        const char *mark = (const char *)memchr(p, kMessageMark, (size_t)(end - p));
        if (!mark) {
            fwrite(p, 1, (size_t)(end - p), s->job->out);
            break;
        }
        if (mark > p) fwrite(p, 1, (size_t)(mark - p), s->job->out);
        const char *name = mark + 1;
        const char *close = (const char *)memchr(name, kMessageMark, (size_t)(end - name));
        std::string text(name, (size_t)(close - name));
        printf(_("Zub: error: finddirs(): can't determine path in directory %s\nZub: path "
                 "probably too long.\n"),
               showname(stdout, text.c_str()));
        p = close + 1;
    }
}

/* Last complete line of bytes, for the progress line. */
std::string lastLine(const std::string &bytes) {
    size_t end = bytes.rfind('\n');
    if (end == std::string::npos) return std::string();
    size_t begin = end == 0 ? std::string::npos : bytes.rfind('\n', end - 1);
    begin = begin == std::string::npos ? 0 : begin + 1;
    std::string line = bytes.substr(begin, end - begin);
    if (line.find(kMessageMark) != std::string::npos) return std::string();
    return line;
}

/* Hands the block over, followed by ref when there is one. */
void publish(Walker *w, Task *ref) {
    Shared *s = w->shared;
    if (s->direct) {
        writeBytes(s, w->block);
        w->block.clear();
        return;
    }
    std::string bytes;
    bool full = w->block.size() >= s->blockSize / 2;
    if (full) {
        bytes.swap(w->block);
    } else {
        /* A short block before a hand-off or at a task's end: a copy of its size, so that
         * the memory the writer's backlog holds stays what it counts. */
        bytes.assign(w->block);
        w->block.clear();
    }
    s->buffered.fetch_add((long)bytes.size(), std::memory_order_relaxed);
    std::lock_guard<std::mutex> hold(s->lock);
    if (!bytes.empty()) {
        Item item;
        item.bytes.swap(bytes);
        w->task->items.push_back(std::move(item));
    }
    if (ref) {
        Item item;
        item.ref = ref;
        w->task->items.push_back(std::move(item));
    }
    if (s->writerWaiting && s->current == w->task) s->ready.notify_one();
    if (full) {
        if (!s->spare.empty()) {
            w->block.swap(s->spare.back());
            s->spare.pop_back();
        } else {
            w->block.reserve(s->blockSize + DD_MAXPATH);
        }
    }
}

void emitMessage(Walker *w, const char *name) {
    w->block += kMessageMark;
    w->block += name;
    w->block += kMessageMark;
}

/* A descriptor of levels[k], which the level owns: its own, or one opened again from the
 * deepest level below it that kept one, following no link on the way, and checked to be
 * the directory visited there before. A path is never resolved as a whole again: someone
 * who can rename or replace a directory on the way cannot lead the walk through a link
 * elsewhere. -1 when that directory is no longer there. */
int levelFd(Walker *w, size_t k) {
    Level &target = w->levels[k];
    if (target.fd >= 0) return target.fd;
    size_t j = k;
    while (j > 0 && w->levels[j].fd < 0) j--;
    int base = w->levels[j].fd;
    if (base < 0) return -1;
    size_t at = w->levels[j].rawLength;
    if (w->raw[at] == '/') at++;
    std::string rest(w->raw + at, target.rawLength - at);
    int fd = -1;
#ifdef SYS_openat2
    struct open_how how;
    memset(&how, 0, sizeof how);
    how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_BENEATH;
    fd = (int)syscall(SYS_openat2, base, rest.c_str(), &how, sizeof how);
    if (fd < 0 && errno != ENOSYS) return -1;
#endif
    /* Without openat2: one name at a time, none of them a link. */
    for (size_t from = 0; fd < 0 && from <= rest.size();) {
        size_t slash = rest.find('/', from);
        if (slash == std::string::npos) slash = rest.size();
        std::string name = rest.substr(from, slash - from);
        int next = openat(base, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (base != w->levels[j].fd) close(base);
        if (next < 0) return -1;
        if (slash == rest.size()) fd = next;
        base = next;
        from = slash + 1;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_dev != target.dev || st.st_ino != target.ino) {
        close(fd);
        return -1;
    }
    target.fd = fd;
    return fd;
}

/* Opens a directory for reading, or only as a place when it may not be read; -1 when it is
 * no directory, a link, or gone. */
int openChild(const char *path, int base, int *readable) {
    *readable = 1;
    int fd = openat(base, path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0 || errno != EACCES) return fd;
    *readable = 0;
    return openat(base, path, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

/* Whether the walk may enter the directory: search permission, as changing into it would
 * need. The owner's bits decide for the owner; anyone else may meet an access list. */
bool mayEnter(Walker *w, int parentFd, const char *path, const struct stat *st) {
    Shared *s = w->shared;
    if (s->searchAll) return true;
    if (st->st_uid == s->euid) return (st->st_mode & S_IXUSR) != 0;
    return faccessat(parentFd, path, X_OK, AT_EACCESS) == 0;
}

/* Queues the subdirectories of fd in the order the directory lists them. Names with a line
 * break cannot be one line of the file; they are left out with their subtrees. */
void readChildren(Walker *w, Level *level, int fd) {
    level->namesBegin = w->arena.size();
    for (;;) {
        long n = syscall(SYS_getdents64, fd, w->dents.data(), w->dents.size());
        if (n <= 0) break;
        for (long at = 0; at < n;) {
            struct dirent64 *d = (struct dirent64 *)(w->dents.data() + at);
            at += d->d_reclen;
            const char *name = d->d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
                continue;
            unsigned char type = d->d_type;
            if (type == DT_UNKNOWN) {
                struct stat st;
                if (fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
                if (S_ISDIR(st.st_mode)) type = DT_DIR;
            }
            if (type != DT_DIR || strpbrk(name, "\n\r")) continue;
            w->arena.append(name, strlen(name) + 1);
        }
    }
    level->cursor = level->namesBegin;
    level->end = w->arena.size();
}

/* The children of an unchanged directory, as the previous scan listed them: true when the
 * record had them. look: what the record said of it already, if it was asked (may be
 * NULL). */
bool recordedChildren(Walker *w, Level *level, const struct stat *st, const RecordLook *look) {
    const char *names;
    size_t length;
    if (look && look->done) {
        if (!look->unchanged) return false;
        names = look->names;
        length = look->length;
    } else if (!w->shared->job->previous ||
               !scanrecord_unchanged(w->shared->job->previous, st, &names, &length, &w->hint)) {
        return false;
    }
    level->namesBegin = w->arena.size();
    w->arena.append(names, length);
    level->cursor = level->namesBegin;
    level->end = w->arena.size();
    w->reused++;
    return true;
}

/* Adds a directory that was read or reused to the new record, unless it changed too
 * recently to be trusted next time. */
void remember(Walker *w, const struct stat *st, const char *names, size_t length) {
    const scanwalk_job *job = w->shared->job;
    if (!job->record) return;
    if (scanrecord_nanoseconds(st->st_ctim) < job->notBefore &&
        scanrecord_nanoseconds(st->st_mtim) < job->notBefore)
        scanrecord_encode(&w->entries, st, names, length);
    if ((long)w->entries.size() >= kBlockSize) flushEntries(w);
}

void flushEntries(Walker *w) {
    if (!w->shared->job->record) return;
    scanrecord_write(w->shared->job->record, w->entries);
    w->entries.clear();
}

/* A child the record knows as unchanged needs no reading: true when it was dealt with
 * that way (its line written, or left out as the ordinary visit leaves it out), with
 * *entered when its level was pushed to be walked next; false when the ordinary visit must
 * read it, told by look what the record said. st: the child as fstatat saw it. One without
 * subdirectories is not even opened; one with them is opened only as a place to find them
 * from, never to read. */
bool unchangedChild(Walker *w, int base, const char *path, const struct stat *child,
                    dev_t parentDev, RecordLook *look, bool *entered) {
    const struct stat &st = *child;
    *entered = false;
    if (!S_ISDIR(st.st_mode)) return false;
    look->done = true;
    look->unchanged = scanrecord_unchanged(w->shared->job->previous, &st, &look->names,
                                           &look->length, &w->hint) != 0;
    if (!look->unchanged) return false;
    if (!mayEnter(w, base, path, &st)) return true;
    if (look->length == 0) {
        if (writeLine(w)) {
            w->reused++;
            remember(w, &st, look->names, 0);
        }
        return true;
    }
    /* Only recorded directories were read: one that may not be read is never recorded,
     * and a change of its permissions changes its times. The place opened must be the
     * directory looked at, unchanged still. */
    int fd = openat(base, path, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat now;
    if (fd < 0 || fstat(fd, &now) != 0 || now.st_dev != st.st_dev || now.st_ino != st.st_ino ||
        now.st_ctim.tv_sec != st.st_ctim.tv_sec || now.st_ctim.tv_nsec != st.st_ctim.tv_nsec ||
        now.st_mtim.tv_sec != st.st_mtim.tv_sec || now.st_mtim.tv_nsec != st.st_mtim.tv_nsec) {
        if (fd >= 0) close(fd);
        look->unchanged = false;
        return false;
    }
    *entered = visit(w, fd, true, &now, now.st_dev != parentDev, look);
    if (!*entered) close(fd);
    return true;
}

/* The line of the directory at w->raw; false when it is left out. */
bool writeLine(Walker *w) {
    Shared *s = w->shared;
    memcpy(w->stored, w->raw, w->rawLength + 1);
    if (scanwalk_line(w->stored, s->job->home, s->job->homeFromEnv, s->job->excludes) != 0)
        return false;
    size_t length = strlen(w->stored);
    size_t cut = s->job->offset > 0 ? (size_t)s->job->offset : 0;
    if (length > cut) w->block.append(w->stored + cut, length - cut);
    w->block += '\n';
    w->lines++;
    if (s->direct && s->job->progress && (w->lines & 63) == 0 && lateClock(&s->lastDraw))
        s->job->progress(s->job->progressContext, w->lines, w->stored);
    return true;
}

/* The directory at w->raw, open as fd (-1: a leaf, listed only): its line, then its
 * children queued on a new level. look: what the record said of it, if it was asked
 * already. false when it is left out. */
bool visit(Walker *w, int fd, bool readable, const struct stat *st, bool crossing,
           const RecordLook *look) {
    Shared *s = w->shared;
    if (!writeLine(w)) return false;
    Level level;
    level.dev = st->st_dev;
    level.ino = st->st_ino;
    level.rawLength = w->rawLength;
    /* A mount of a pseudo file system is listed, not entered. */
    bool enter = readable && !(crossing && !s->job->pseudo && scanfs_is_pseudo(fd));
    level.namesBegin = level.cursor = level.end = w->arena.size();
    if (enter) {
        if (!recordedChildren(w, &level, st, look)) readChildren(w, &level, fd);
        remember(w, st, w->arena.data() + level.namesBegin, level.end - level.namesBegin);
    }
    size_t depth = w->levels.size();
    if (depth >= kKeptDescriptors + kDeepDescriptors) {
        Level &far = w->levels[depth - kDeepDescriptors];
        if (far.fd >= 0) close(far.fd);
        far.fd = -1;
    }
    level.fd = fd;
    if (enter)
        level.leafLinks = crossing || w->levels.empty() ? scanfs_counts_subdirs(fd) != 0
                                                        : w->levels.back().leafLinks;
    w->levels.push_back(std::move(level));
    if (w->block.size() >= s->blockSize) publish(w, nullptr);
    return true;
}

/* Hands the unvisited children of levels[at] to a new task, with a descriptor of their
 * parent of its own; false when none can be had (out of descriptors), and the children
 * stay here. */
bool handOff(Walker *w, size_t at, bool near) {
    Level &level = w->levels[at];
    int own;
    if (level.fd >= 0) {
        own = fcntl(level.fd, F_DUPFD_CLOEXEC, 0);
    } else {
        /* Opened again for the task alone: this level's work here is over. */
        own = levelFd(w, at);
        level.fd = -1;
    }
    if (own < 0) return false;
    Task *t = new Task;
    t->parentFd = own;
    t->key = w->keyBase;
    for (size_t k = 0; k < at; k++) t->key.push_back(w->levels[k].index - 1);
    t->key.push_back(level.index);
    t->parent.assign(w->raw, level.rawLength);
    t->parentDev = level.dev;
    t->parentIno = level.ino;
    t->leafLinks = level.leafLinks;
    t->names.assign(w->arena, level.cursor, level.end - level.cursor);
    level.end = level.cursor;
    level.refs.insert(level.refs.begin(), t);
    t->near = near;
    Shared *s = w->shared;
    std::lock_guard<std::mutex> hold(s->lock);
    if (near) s->nearQueued++;
    s->queue.push_back(t);
    std::push_heap(s->queue.begin(), s->queue.end(), TaskLater());
    s->queued.store((int)s->queue.size(), std::memory_order_relaxed);
    s->work.notify_one();
    return true;
}

/* Far ahead of the writer: every unvisited directory goes back to the queue. false when
 * none could be handed on (out of descriptors): the walk then goes on here. */
bool giveBack(Walker *w) {
    bool given = false;
    for (size_t k = w->levels.size(); k-- > 0;)
        if (w->levels[k].cursor < w->levels[k].end && handOff(w, k, false)) given = true;
    return given;
}

/* The unvisited children of the deepest level, levels[k], handed on but the next: this
 * thread visits that one next anyway. */
void handOffAfterNext(Walker *w, size_t k, bool near) {
    Level &l = w->levels[k];
    size_t first = strlen(w->arena.c_str() + l.cursor) + 1;
    l.cursor += first;
    l.index++;
    bool given = handOff(w, k, near);
    l.cursor -= first;
    l.index--;
    if (given) l.end = l.cursor + first;
}

/* The unvisited directories whose lines come next after the subtree this thread is in: the
 * siblings at the deepest level that has any, the next child kept here. Past the hard
 * limit the writer waits on this thread alone; handed off this way, its work is shared
 * out in pieces near the writer, and many directories are read at once. */
void handOffNearest(Walker *w) {
    for (size_t k = w->levels.size(); k-- > 0;) {
        Level &l = w->levels[k];
        if (l.cursor >= l.end) continue;
        if (k + 1 < w->levels.size()) {
            handOff(w, k, true);
            return;
        }
        if (l.end - l.cursor <= strlen(w->arena.c_str() + l.cursor) + 1) continue;
        handOffAfterNext(w, k, true);
        return;
    }
}

/* Over the limit: whether queued work comes before this thread's task in the file, so that
 * the writer needs it first. Asked every kLookEvery directories. */
bool fartherThanQueued(Walker *w) {
    if (--w->untilLook > 0) return false;
    w->untilLook = kLookEvery;
    Shared *s = w->shared;
    std::lock_guard<std::mutex> hold(s->lock);
    return !s->queue.empty() && TaskLater()(w->task, s->queue.front());
}

/* The walk of the current task, from levels[0] down and back. */
void walkLevels(Walker *w) {
    Shared *s = w->shared;
    while (!w->levels.empty()) {
        Level &top = w->levels.back();
        if (top.cursor >= top.end) {
            for (Task *ref : top.refs) publish(w, ref);
            if (top.fd >= 0) close(top.fd);
            w->arena.resize(top.namesBegin);
            w->rawLength = top.rawLength;
            w->raw[w->rawLength] = '\0';
            w->levels.pop_back();
            continue;
        }
        if (!s->direct) {
            long buffered = s->buffered.load(std::memory_order_relaxed);
            bool writing = s->currentFast.load(std::memory_order_relaxed) == w->task;
            long stop = w->task->near ? s->nearLimit : s->hardLimit;
            /* Far ahead, the threads move to the work the writer needs sooner; the one it
             * waits for never stops. */
            if (buffered > s->limit && !writing && (buffered > stop || fartherThanQueued(w)) &&
                giveBack(w)) {
                continue;
            }
            int hungry = s->hungry.load(std::memory_order_relaxed);
            if (buffered > s->limit) {
                /* Threads further on move to work near the writer, and past the hard limit
                 * only that may start: this is it. */
                if ((writing || w->task->near) && (hungry > 0 || buffered <= s->hardLimit) &&
                    s->nearQueued.load(std::memory_order_relaxed) == 0)
                    handOffNearest(w);
            } else if (hungry > s->queued.load(std::memory_order_relaxed)) {
                for (size_t k = 0; k < w->levels.size(); k++) {
                    Level &l = w->levels[k];
                    /* Keep the next child here: it is about to be visited anyway. */
                    if (l.end - l.cursor > strlen(w->arena.c_str() + l.cursor) + 1 ||
                        (k + 1 < w->levels.size() && l.cursor < l.end)) {
                        if (k + 1 == w->levels.size())
                            handOffAfterNext(w, k, false);
                        else
                            handOff(w, k, false);
                        break;
                    }
                }
            }
        }
        Level &level = w->levels.back();
        const char *name = w->arena.c_str() + level.cursor;
        size_t nameLength = strlen(name);
        level.cursor += nameLength + 1;
        level.index++;

        size_t parentLength = level.rawLength;
        dev_t parentDev = level.dev;
        size_t sep = (parentLength == 1 && w->raw[0] == '/') ? 0 : 1;
        bool tooLong = parentLength + sep + nameLength >= DD_MAXPATH;
        if (sep) w->raw[parentLength] = '/';
        memcpy(w->raw + parentLength + sep, name, nameLength + 1);
        w->rawLength = parentLength + sep + nameLength;

        int base = levelFd(w, w->levels.size() - 1);
        if (base < 0) {
            /* The way there has changed since it was walked: nothing more below it. */
            w->rawLength = parentLength;
            w->raw[parentLength] = '\0';
            w->levels.back().cursor = w->levels.back().end;
            continue;
        }
        const char *path = name;
        int fd = -1;
        bool entered = false;
        struct stat st;
        RecordLook look;
        bool leafLinks = w->levels.back().leafLinks;
        /* One look at the child serves both the leaf test and the record. */
        bool looked =
            (leafLinks || s->job->previous) && fstatat(base, path, &st, AT_SYMLINK_NOFOLLOW) == 0;
        if (looked && leafLinks && S_ISDIR(st.st_mode) && st.st_nlink == 2 &&
            st.st_dev == parentDev) {
            /* No subdirectories: listed without being opened and read. Most directories
             * of a tree are such leaves, and every open and close takes the lock of the
             * process's one descriptor table, which many threads queue for. It needs no
             * entry in the record: the next scan knows it for a leaf the same way. */
            if (mayEnter(w, base, path, &st)) {
                if (tooLong) {
                    emitMessage(w, name);
                } else if (visit(w, -1, 0, &st, false)) {
                    entered = true;
                }
            }
        } else if (looked && s->job->previous && !tooLong &&
                   unchangedChild(w, base, path, &st, parentDev, &look, &entered)) {
            /* Dealt with from the record. */
        } else {
            int readable = 0;
            fd = openChild(path, base, &readable);
            if (fd >= 0 && fstat(fd, &st) == 0 && mayEnter(w, base, path, &st)) {
                if (tooLong) {
                    /* No path buffer holds it: reported, left out with its subtree. */
                    emitMessage(w, name);
                } else {
                    entered = visit(w, fd, readable, &st, st.st_dev != parentDev, &look);
                }
            }
        }
        if (!entered) {
            if (fd >= 0) close(fd);
            w->rawLength = parentLength;
            w->raw[parentLength] = '\0';
        }
    }
}

/* Runs a task to its end; its output is complete when this returns. */
void runTask(Walker *w, Task *task) {
    Shared *s = w->shared;
    w->task = task;
    w->levels.clear();
    w->arena.clear();
    w->block.clear();
    if (task->isStart) {
        const char *dir = s->job->start;
        bool ok = false;
        int back = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
        /* Entered once, as the user names it (links included), to learn where it is. */
        if (zub_chdir(dir) == 0) {
            if (getcwd(w->raw, DD_MAXPATH)) {
                w->rawLength = strlen(w->raw);
                int readable = 1;
                int fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
                if (fd < 0) {
                    readable = 0;
                    fd = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
                }
                struct stat st;
                if (fd >= 0 && fstat(fd, &st) == 0) {
                    ok = true;
                    if (!visit(w, fd, readable, &st, false)) close(fd);
                } else if (fd >= 0) {
                    close(fd);
                }
            }
            if (!ok) {
                printf(_("Zub: error: finddirs(): can't determine path in directory %s\nZub: "
                         "path probably too long.\n"),
                       showname(stdout, dir));
            }
            if (back < 0 || fchdir(back) != 0) {
                if (zub_chdir("..") != 0) {
                    /* The caller returns to its remembered directory. */
                }
            }
        }
        if (back >= 0) close(back);
        w->keyBase.clear();
    } else {
        Level level;
        level.fd = task->parentFd;
        task->parentFd = -1;
        level.dev = task->parentDev;
        level.ino = task->parentIno;
        memcpy(w->raw, task->parent.data(), task->parent.size());
        w->raw[task->parent.size()] = '\0';
        w->rawLength = level.rawLength = task->parent.size();
        w->arena = task->names;
        level.namesBegin = level.cursor = 0;
        level.end = level.fd >= 0 ? w->arena.size() : 0;
        level.leafLinks = level.fd >= 0 && task->leafLinks;
        level.index = task->key.back();
        w->keyBase.assign(task->key.begin(), task->key.end() - 1);
        w->levels.push_back(std::move(level));
    }
    walkLevels(w);
    publish(w, nullptr);
    flushEntries(w);
    if (!s->direct) {
        std::lock_guard<std::mutex> hold(s->lock);
        task->done = true;
        if (s->writerWaiting && s->current == task) s->ready.notify_one();
    }
}

void workerLoop(Shared *s) {
    Walker w;
    w.shared = s;
    w.dents.resize(kDentsBuffer);
    w.block.reserve(s->blockSize + DD_MAXPATH);
    std::unique_lock<std::mutex> hold(s->lock);
    for (;;) {
        Task *t = takeTask(s);
        s->queued.store((int)s->queue.size(), std::memory_order_relaxed);
        if (!t) {
            if (s->finished) break;
            s->hungry.fetch_add(1);
            s->work.wait(hold);
            s->hungry.fetch_sub(1);
            continue;
        }
        s->running++;
        hold.unlock();
        w.lines = 0;
        w.reused = 0;
        runTask(&w, t);
        s->lines.fetch_add(w.lines, std::memory_order_relaxed);
        s->reused.fetch_add(w.reused, std::memory_order_relaxed);
        hold.lock();
        s->running--;
        if (s->running == 0 && s->queue.empty()) {
            s->finished = true;
            s->work.notify_all();
        }
    }
}

/* The next task to run, under the lock, or NULL: the one first in the file; past the hard
 * limit only the one the writer waits for, or a near one up to the near limit. */
Task *takeTask(Shared *s) {
    if (s->queue.empty()) return nullptr;
    long buffered = s->buffered.load();
    Task *t = nullptr;
    if (buffered <= s->hardLimit || (s->queue.front()->near && buffered <= s->nearLimit)) {
        std::pop_heap(s->queue.begin(), s->queue.end(), TaskLater());
        t = s->queue.back();
        s->queue.pop_back();
    } else {
        auto it = std::find(s->queue.begin(), s->queue.end(), s->current);
        if (it == s->queue.end()) return nullptr;
        t = *it;
        s->queue.erase(it);
        std::make_heap(s->queue.begin(), s->queue.end(), TaskLater());
    }
    if (t->near) s->nearQueued--;
    return t;
}

/* Follows the root task's items, and the tasks they refer to, in order. */
void writerLoop(Shared *s, Task *root) {
    std::vector<Task *> stack{root};
    struct timespec last = {0, 0};
    long written = 0;
    std::string shown;
    std::unique_lock<std::mutex> hold(s->lock);
    s->current = root;
    s->currentFast.store(root);
    while (!stack.empty()) {
        Task *t = stack.back();
        if (t->items.empty()) {
            if (t->done) {
                stack.pop_back();
                delete t;
                Task *next = stack.empty() ? nullptr : stack.back();
                s->current = next;
                s->currentFast.store(next);
                s->work.notify_all();
                continue;
            }
            s->writerWaiting = true;
            s->ready.wait_for(hold, std::chrono::milliseconds(100));
            s->writerWaiting = false;
        } else {
            Item item = std::move(t->items.front());
            t->items.pop_front();
            if (item.ref) {
                stack.push_back(item.ref);
                s->current = item.ref;
                s->currentFast.store(item.ref);
                s->work.notify_all();
            }
            if (!item.bytes.empty()) {
                hold.unlock();
                writeBytes(s, item.bytes);
                /* Counted for the progress line alone; the walkers count the total. */
                if (s->job->progress) {
                    written += (long)std::count(item.bytes.begin(), item.bytes.end(), '\n');
                    shown = lastLine(item.bytes);
                }
                long before = s->buffered.fetch_sub((long)item.bytes.size());
                hold.lock();
                if (item.bytes.capacity() >= s->blockSize && s->spare.size() < s->mostSpare) {
                    item.bytes.clear();
                    s->spare.push_back(std::move(item.bytes));
                }
                long after = before - (long)item.bytes.size();
                if ((before > s->hardLimit && after <= s->hardLimit) ||
                    (before > s->nearLimit && after <= s->nearLimit))
                    s->work.notify_all();
            }
        }
        if (s->job->progress && written > 0 && lateClock(&last)) {
            hold.unlock();
            s->job->progress(s->job->progressContext, written, shown.c_str());
            hold.lock();
        }
    }
}

/* Past this many threads a scan gets little faster, only busier in the kernel (every open
 * and close takes the process's one descriptor-table lock) and bigger: each thread holds
 * its own blocks, names and heap. */
const int kMostThreads = 16;

}  // namespace

int scanwalk_default_threads(void) { return usable_cpus_within(kMostThreads); }

int scanwalk_line(char *path, home_spelling *home, int *homeFromEnv, nameset *excludes) {
    replace_volume_path_HOME(path, DD_MAXPATH, home);
    zub_fixpath_names(path, DD_MAXPATH);
    rmDriveLetter(path, homeFromEnv);
    /* Children with line breaks are never queued; this catches the start path. */
    if (strpbrk(path, "\n\r") || pathInNameset(path, excludes) != -1) return -1;
    return 0;
}

long scanwalk_run(const scanwalk_job *job) {
    Shared s;
    s.job = job;
    s.searchAll = scanfs_searches_all() != 0;
    s.euid = geteuid();
    if (job->blockSize > 0) s.blockSize = (size_t)job->blockSize;
    if (job->bufferLimit > 0) s.limit = job->bufferLimit;
    s.hardLimit = 2 * s.limit;
    s.nearLimit = 3 * s.limit;
    /* Decided here, once, before any thread reads it. */
    char probe[DD_MAXPATH] = "/";
    replace_volume_path_HOME(probe, DD_MAXPATH, job->home);

    Task *root = new Task;
    root->isStart = true;
    int threads = job->threads > 0 ? job->threads : 1;
    if (threads == 1) {
        s.direct = true;
        Walker w;
        w.shared = &s;
        w.dents.resize(kDentsBuffer);
        runTask(&w, root);
        delete root;
        if (job->reused) *job->reused = w.reused;
        return w.lines;
    }
    s.queue.push_back(root);
    s.queued.store(1);
    s.mostSpare = (size_t)threads;
    std::vector<std::thread> pool;
    for (int i = 0; i < threads; i++) pool.emplace_back(workerLoop, &s);
    writerLoop(&s, root);
    for (auto &t : pool) t.join();
    if (job->reused) *job->reused = s.reused.load();
    return s.lines.load();
}
