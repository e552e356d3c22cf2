/* The safe layer under every data file. Reads refuse what is not a regular file, so a
 * FIFO or a device never hangs a run. Writes in shared (sticky or world-writable)
 * directories follow the kernel's rule for links there (only a link of our own or of the
 * directory's owner is followed) and never write into a file someone else owns or that
 * has a second name. Whole-file rewrites go to a temporary file in the same directory as
 * the file they replace, and only a completely written, synced file is renamed over it:
 * an interrupted run, a full disk or a write error so leaves the old file whole. Appends
 * that fail part of the way are cut back. Also the advisory lock that keeps two runs from
 * editing one file at the same time. */
#include "data/safefile.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/showname.h"

/* What lies at a name about to be written. */
enum { TARGET_NEW, TARGET_FILE };

static int resolveTarget(const char *name, char *target, size_t size, int *shared);
static int sameFile(int fd, const char *name);
static int directoryOf(const char *name, char *dir, size_t size);
static int sharedDirectory(const char *dir, uid_t *owner);
static int checkOpenedForWrite(int fd, const char *name, int shared);
static int openForWrite(const char *name, int flags, int *shared);
static void ignoreFileSizeSignal(void);
static void removeLeftovers(const char *target);
static int commitNewfile(zub_newfile *nf, int sync);
static int isTempSuffix(const char *suffix);
static void removePendingOnSignal(int sig);
static void watchPending(const char *temp);
static void unwatchPending(void);
static off_t cutPartialLine(int fd, off_t size, const char *name);

/* The temporary file of the rewrite in progress, removed when an interrupt or a hang-up
 * ends the run before it is renamed; without this, every interrupted scan would leave
 * one behind. Only the signal handler and the two functions below touch it. */
static const int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
#define CLEANUP_COUNT (sizeof kCleanupSignals / sizeof kCleanupSignals[0])
static char pendingTemp[DD_MAXPATH + 16];
static volatile sig_atomic_t pendingSet;
static struct sigaction savedActions[CLEANUP_COUNT];

static void removePendingOnSignal(int sig) {
    if (pendingSet) unlink(pendingTemp);
    pendingSet = 0;
    /* The disposition the run had before, then the signal again: it ends the run as it
     * would have without us. */
    for (size_t i = 0; i < CLEANUP_COUNT; i++)
        if (kCleanupSignals[i] == sig) sigaction(sig, &savedActions[i], NULL);
    raise(sig);
}

static void watchPending(const char *temp) {
    if (pendingSet) return; /* one rewrite at a time; a nested one goes unwatched */
    memcpy(pendingTemp, temp, strlen(temp) + 1);
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = removePendingOnSignal;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < CLEANUP_COUNT; i++) sigaddset(&action.sa_mask, kCleanupSignals[i]);
    pendingSet = 1;
    for (size_t i = 0; i < CLEANUP_COUNT; i++) {
        sigaction(kCleanupSignals[i], NULL, &savedActions[i]);
        /* A signal the caller ignores (nohup) stays ignored. */
        if (savedActions[i].sa_handler != SIG_IGN) sigaction(kCleanupSignals[i], &action, NULL);
    }
}

static void unwatchPending(void) {
    if (!pendingSet) return;
    for (size_t i = 0; i < CLEANUP_COUNT; i++)
        sigaction(kCleanupSignals[i], &savedActions[i], NULL);
    pendingSet = 0;
}

/* The directory part of name ("." when it has none). 0, or -1 when it does not fit. */
static int directoryOf(const char *name, char *dir, size_t size) {
    const char *slash = strrchr(name, '/');
    if (!slash) {
        if (size < 2) return -1;
        memcpy(dir, ".", 2);
        return 0;
    }
    size_t len = slash == name ? 1 : (size_t)(slash - name);
    if (len >= size) return -1;
    memcpy(dir, name, len);
    dir[len] = '\0';
    return 0;
}

/* 1 when others may put names into dir: sticky or writable for all, as /tmp is. A
 * directory that cannot be looked at counts as shared. */
static int sharedDirectory(const char *dir, uid_t *owner) {
    struct stat st;
    if (stat(dir, &st) != 0) {
        *owner = (uid_t)-1;
        return 1;
    }
    *owner = st.st_uid;
    return (st.st_mode & (S_ISVTX | S_IWOTH)) != 0;
}

/* The file a write to name must reach: name itself, or where a chain of symbolic links
 * leads, each link followed only when the kernel would follow it in a sticky directory (it
 * is ours, or its directory owner's, or its directory is not shared). An existing target
 * must be a regular file, and in a shared directory ours with no second name. *shared
 * tells whether the target's directory is shared. Returns TARGET_NEW or TARGET_FILE, or
 * -1: errno set, and refusals already reported. */
static int resolveTarget(const char *name, char *target, size_t size, int *shared) {
    size_t len = strlen(name);
    if (len >= size) return errno = ENAMETOOLONG, -1;
    memcpy(target, name, len + 1);
    for (int hops = 0; hops < 40; hops++) {
        char dir[DD_MAXPATH];
        if (directoryOf(target, dir, sizeof dir) != 0) return errno = ENAMETOOLONG, -1;
        uid_t dirOwner;
        *shared = sharedDirectory(dir, &dirOwner);
        struct stat st;
        if (lstat(target, &st) != 0) return errno == ENOENT ? TARGET_NEW : -1;
        if (S_ISREG(st.st_mode)) {
            if (*shared && st.st_uid != geteuid()) {
                fprintf(stderr,
                        _("Zub: error: %s in a shared directory belongs to another user; not "
                          "written.\n"),
                        showname(stderr, target));
                return errno = EPERM, -1;
            }
            if (*shared && st.st_nlink > 1) {
                fprintf(stderr,
                        _("Zub: error: %s in a shared directory has more than one name; not "
                          "written.\n"),
                        showname(stderr, target));
                return errno = EPERM, -1;
            }
            return TARGET_FILE;
        }
        if (!S_ISLNK(st.st_mode)) {
            fprintf(stderr, _("Zub: error: %s is not a regular file.\n"), showname(stderr, target));
            return errno = EINVAL, -1;
        }
        if (*shared && st.st_uid != geteuid() && st.st_uid != dirOwner) {
            fprintf(
                stderr,
                _("Zub: error: %s is another user's link in a shared directory; not followed.\n"),
                target);
            return errno = EPERM, -1;
        }
        char link[DD_MAXPATH];
        ssize_t n = readlink(target, link, sizeof link - 1);
        if (n < 0) return -1;
        link[n] = '\0';
        char next[DD_MAXPATH];
        /* A relative link is relative to the directory that holds it. */
        int written;
        if (link[0] == '/' || !strchr(target, '/'))
            written = snprintf(next, sizeof next, "%s", link);
        else
            written = snprintf(next, sizeof next, "%s/%s", strcmp(dir, "/") ? dir : "", link);
        if (written < 0 || (size_t)written >= sizeof next || (size_t)written >= size)
            return errno = ENAMETOOLONG, -1;
        memcpy(target, next, (size_t)written + 1);
    }
    return errno = ELOOP, -1;
}

static void ignoreFileSizeSignal(void) {
    /* Past the file-size limit a write fails instead of killing the run half-way through
     * a line; the failure is then handled like a full disk. */
    signal(SIGXFSZ, SIG_IGN);
}

FILE *zub_newfile_open(zub_newfile *nf, const char *name) {
    nf->fp = NULL;
    nf->temp[0] = '\0';
    int shared;
    int kind = resolveTarget(name, nf->target, sizeof nf->target, &shared);
    if (kind < 0) return NULL;
    ignoreFileSizeSignal();
    int written = snprintf(nf->temp, sizeof nf->temp, "%s.new-XXXXXX", nf->target);
    if (written < 0 || (size_t)written >= sizeof nf->temp) {
        errno = ENAMETOOLONG;
        return NULL;
    }
    /* No interrupt between making the file and watching it: it would stay behind. */
    sigset_t cleanup, before;
    sigemptyset(&cleanup);
    for (size_t i = 0; i < CLEANUP_COUNT; i++) sigaddset(&cleanup, kCleanupSignals[i]);
    sigprocmask(SIG_BLOCK, &cleanup, &before);
    int fd = mkstemp(nf->temp);
    if (fd >= 0) watchPending(nf->temp);
    sigprocmask(SIG_SETMASK, &before, NULL);
    if (fd < 0) {
        nf->temp[0] = '\0';
        return NULL;
    }
    /* mkstemp makes the file private; keep the old file's mode, or the usual one. */
    struct stat st;
    mode_t mode;
    if (kind == TARGET_FILE && stat(nf->target, &st) == 0) {
        mode = st.st_mode & 07777;
    } else if (shared) {
        mode = 0600; /* a new file where others look stays private */
    } else {
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    (void)fchmod(fd, mode); /* not fatal: the data matters more than its mode */
    nf->fp = fdopen(fd, "w");
    if (!nf->fp) {
        int saved = errno;
        close(fd);
        unlink(nf->temp);
        unwatchPending();
        nf->temp[0] = '\0';
        errno = saved;
    }
    return nf->fp;
}

/* Cuts off what follows the last line break of the file open as fd, size bytes long: the
 * part of a line that a run killed in the middle of a write left, which the next line
 * written would join, so that the two could name some other directory. Reported when
 * anything was cut. The new size, or -1 when the file could not be read or cut. */
static off_t cutPartialLine(int fd, off_t size, const char *name) {
    char buf[4096];
    off_t end = size;
    while (end > 0) {
        size_t want = end < (off_t)sizeof buf ? (size_t)end : sizeof buf;
        ssize_t got = pread(fd, buf, want, end - (off_t)want);
        if (got != (ssize_t)want) return -1;
        const char *nl = (const char *)memrchr(buf, '\n', want);
        if (nl) {
            end = end - (off_t)want + (off_t)(nl - buf) + 1;
            break;
        }
        end -= (off_t)want;
    }
    if (end == size) return size;
    if (ftruncate(fd, end) != 0) return -1;
    fprintf(stderr,
            _("Zub: error: Only part of the data reached file %s; that part was taken "
              "back.\n"),
            showname(stderr, name));
    return end;
}

/* Copies what is left of in to out by descriptor, in the kernel where it can: 0, or -1. */
static int copyFile(int in, int out) {
    for (;;) {
        ssize_t n = copy_file_range(in, NULL, out, NULL, (size_t)1 << 30, 0);
        if (n == 0) return 0;
        if (n > 0) continue;
        if (errno == EINTR) continue;
        /* Not across these file systems, or not by this kernel: by hand. */
        if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return -1;
        break;
    }
    char buf[1 << 16];
    for (;;) {
        ssize_t got = read(in, buf, sizeof buf);
        if (got == 0) return 0;
        if (got < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (zub_write_all(out, buf, (size_t)got) != 0) return -1;
    }
}

FILE *zub_newfile_open_copy(zub_newfile *nf, const char *name) {
    if (!zub_newfile_open(nf, name)) return NULL;
    /* The target was looked at by the open above; what lies there now is copied only when
     * it is still a regular file. */
    int in = open(nf->target, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (in < 0 && errno == ENOENT) return nf->fp;
    struct stat st;
    int out = fileno(nf->fp);
    off_t copied;
    int failed = in < 0 || fstat(in, &st) != 0 || (!S_ISREG(st.st_mode) && (errno = EINVAL)) ||
                 copyFile(in, out) != 0 || (copied = lseek(out, 0, SEEK_END)) < 0 ||
                 (copied = cutPartialLine(out, copied, name)) < 0 ||
                 lseek(out, copied, SEEK_SET) < 0;
    int saved = errno;
    if (in >= 0) close(in);
    if (!failed) return nf->fp;
    zub_newfile_abort(nf);
    errno = saved;
    return NULL;
}

int zub_newfile_commit(zub_newfile *nf) { return commitNewfile(nf, 1); }

int zub_newfile_commit_unsynced(zub_newfile *nf) { return commitNewfile(nf, 0); }

static int commitNewfile(zub_newfile *nf, int sync) {
    if (!nf->fp) return -1;
    int failed = fflush(nf->fp) != 0 || ferror(nf->fp);
    if (!failed && sync && fsync(fileno(nf->fp)) != 0) failed = 1;
    if (fclose(nf->fp) != 0) failed = 1;
    nf->fp = NULL;
    if (!failed && rename(nf->temp, nf->target) != 0) failed = 1;
    if (failed) {
        int saved = errno;
        unlink(nf->temp);
        errno = saved;
    }
    unwatchPending();
    nf->temp[0] = '\0';
    return failed ? -1 : 0;
}

void zub_newfile_abort(zub_newfile *nf) {
    if (nf->fp) fclose(nf->fp);
    nf->fp = NULL;
    if (nf->temp[0]) unlink(nf->temp);
    unwatchPending();
    nf->temp[0] = '\0';
}

int zub_open_own(const char *name, int flags, mode_t mode) {
    int fd = open(name, flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() ||
        fcntl(fd, F_SETFL, flags & O_APPEND) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

static int sameFile(int fd, const char *name) {
    struct stat held, named;
    return fstat(fd, &held) == 0 && lstat(name, &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

zub_lockfile zub_lock(const char *file) {
    /* Beside the real file, so that a link and its target share one lock. The lock is
     * never on the file itself: a rewrite renames a new inode into place, and a lock on
     * the old one would not keep an append from reaching a file about to be replaced. */
    zub_lockfile lock;
    lock.fd = -1;
    lock.name[0] = '\0';
    char target[DD_MAXPATH];
    int shared;
    if (resolveTarget(file, target, sizeof target, &shared) < 0) return lock;
    int written = snprintf(lock.name, sizeof lock.name, "%s.lock", target);
    if (written < 0 || (size_t)written >= sizeof lock.name) return lock;
    /* The holder before us removes the file before it lets go, so the inode we waited on
     * may have no name any more, or the name another inode that a newer run locks: the
     * lock counts only on the file that still bears the name. Anyone else's lock file
     * could be held locked forever; it is not used. */
    for (int tries = 0; tries < 1000; tries++) {
        int fd = zub_open_own(lock.name, O_RDONLY | O_CREAT, 0600);
        if (fd < 0) fd = zub_open_own(lock.name, O_RDONLY, 0); /* a read-only directory */
        if (fd < 0) return lock;
        int rc;
        do {
            rc = flock(fd, LOCK_EX);
        } while (rc != 0 && errno == EINTR);
        if (rc != 0) {
            close(fd);
            return lock;
        }
        if (sameFile(fd, lock.name)) {
            /* No other run rewrites this file while we hold the lock: any temporary file
             * of its rewrites is one that a killed run left. */
            removeLeftovers(target);
            lock.fd = fd;
            return lock;
        }
        close(fd);
    }
    return lock;
}

void zub_unlock(zub_lockfile lock) {
    if (lock.fd < 0) return;
    /* Removed while still held, and only while it is the file locked: a run waiting on it
     * then finds the name gone and locks a new one. A killed run leaves it, unlocked, for
     * the next run to take and remove. */
    if (sameFile(lock.fd, lock.name)) unlink(lock.name);
    close(lock.fd); /* closing releases the lock */
}

/* 1 for the six characters mkstemp puts after ".new-". */
static int isTempSuffix(const char *suffix) {
    size_t n = 0;
    for (; suffix[n]; n++) {
        unsigned char c = (unsigned char)suffix[n];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return 0;
    }
    return n == 6;
}

void zub_remove_leftovers(const char *file) {
    char target[DD_MAXPATH];
    int shared;
    if (resolveTarget(file, target, sizeof target, &shared) >= 0) removeLeftovers(target);
}

static void removeLeftovers(const char *target) {
    char dir[DD_MAXPATH];
    if (directoryOf(target, dir, sizeof dir) != 0) return;
    const char *slash = strrchr(target, '/');
    const char *base = slash ? slash + 1 : target;
    size_t baseLen = strlen(base);
    int dfd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) return;
    DIR *d = fdopendir(dfd);
    if (!d) {
        close(dfd);
        return;
    }
    while (struct dirent *e = readdir(d)) {
        const char *n = e->d_name;
        if (strncmp(n, base, baseLen) != 0 || strncmp(n + baseLen, ".new-", 5) != 0 ||
            !isTempSuffix(n + baseLen + 5))
            continue;
        struct stat st;
        /* Only our own regular files: in a shared directory a name like that may be
         * anyone's. */
        if (fstatat(dfd, n, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            st.st_uid == geteuid())
            unlinkat(dfd, n, 0);
    }
    closedir(d);
}

int zub_open_read(const char *name, int quiet) {
    int fd = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0) {
        int saved = errno;
        close(fd);
        errno = saved;
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        close(fd);
        if (!quiet)
            fprintf(stderr, _("Zub: error: %s is not a regular file.\n"), showname(stderr, name));
        errno = EINVAL;
        return -1;
    }
    if (fcntl(fd, F_SETFL, 0) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

FILE *zub_fopen_read(const char *name, int quiet) {
    int fd = zub_open_read(name, quiet);
    if (fd < 0) return NULL;
    FILE *fp = fdopen(fd, "r");
    if (!fp) close(fd);
    return fp;
}

int zub_open_read_rewritten(const char *name) {
    char target[DD_MAXPATH];
    int shared;
    int kind = resolveTarget(name, target, sizeof target, &shared);
    if (kind < 0 && errno != EINVAL && errno != EPERM) {
        /* Not one of its refusals, which it reported. */
        fprintf(stderr, _("Zub: error: Permission denied to open file %s\n"),
                showname(stderr, name));
    }
    if (kind < 0) return -1;
    if (kind == TARGET_NEW) return errno = ENOENT, -1;
    int fd = open(target, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        int saved = errno;
        if (errno == ELOOP || errno == ENXIO) {
            /* A link or a FIFO appeared since the look. */
            fprintf(stderr, _("Zub: error: %s is not a regular file.\n"), showname(stderr, target));
        } else {
            fprintf(stderr, _("Zub: error: Permission denied to open file %s\n"),
                    showname(stderr, name));
        }
        return errno = saved == ENOENT ? EACCES : saved, -1;
    }
    if (checkOpenedForWrite(fd, target, shared) != 0 || fcntl(fd, F_SETFL, 0) != 0) {
        int saved = errno;
        close(fd);
        errno = saved == ENOENT ? EACCES : saved;
        return -1;
    }
    return fd;
}

/* The checks of resolveTarget again, on what was opened: the name may have changed
 * between the look and the open. 0, or -1 reported. */
static int checkOpenedForWrite(int fd, const char *name, int shared) {
    struct stat st;
    if (fstat(fd, &st) != 0) return -1;
    if (!S_ISREG(st.st_mode)) {
        fprintf(stderr, _("Zub: error: %s is not a regular file.\n"), showname(stderr, name));
        return errno = EINVAL, -1;
    }
    if (shared && (st.st_uid != geteuid() || st.st_nlink > 1)) {
        fprintf(stderr,
                _("Zub: error: %s in a shared directory belongs to another user; not written.\n"),
                showname(stderr, name));
        return errno = EPERM, -1;
    }
    return 0;
}

/* Opens name for writing with flags (O_TRUNC is done here, once the file is known to be
 * one we may write). The descriptor, or -1. */
static int openForWrite(const char *name, int flags, int *shared) {
    char target[DD_MAXPATH];
    int kind = resolveTarget(name, target, sizeof target, shared);
    if (kind < 0) return -1;
    mode_t mode = *shared ? 0600 : 0666;
    int truncate = flags & O_TRUNC;
    int fd = open(target, (flags & ~O_TRUNC) | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
    if (fd < 0) {
        if (errno == ELOOP || errno == ENXIO) {
            /* A link or a FIFO appeared since the look. */
            fprintf(stderr, _("Zub: error: %s is not a regular file.\n"), showname(stderr, target));
        }
        return -1;
    }
    if (checkOpenedForWrite(fd, target, *shared) != 0 || fcntl(fd, F_SETFL, flags & O_APPEND) ||
        (truncate && ftruncate(fd, 0) != 0)) {
        int saved = errno;
        close(fd);
        errno = saved;
        return -1;
    }
    ignoreFileSizeSignal();
    return fd;
}

FILE *zub_fopen_write(const char *name) {
    int shared;
    int fd = openForWrite(name, O_WRONLY | O_TRUNC, &shared);
    if (fd < 0) return NULL;
    FILE *fp = fdopen(fd, "w");
    if (!fp) close(fd);
    return fp;
}

FILE *zub_append_open(zub_appendfile *af, const char *name) {
    af->fp = NULL;
    int shared;
    /* Read too: a partial line at the end is found and cut off before anything is added. A
     * file we may only write is added to as it is. */
    int readable = 1;
    int fd = openForWrite(name, O_RDWR | O_APPEND, &shared);
    if (fd < 0 && errno == EACCES) {
        readable = 0;
        fd = openForWrite(name, O_WRONLY | O_APPEND, &shared);
    }
    if (fd < 0) return NULL;
    /* Held until the close, so that no other addition writes while the end is looked at and
     * cut: where no lock file can be made beside the file, this is the only lock. */
    while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    af->start = lseek(fd, 0, SEEK_END);
    if (af->start >= 0 && readable) af->start = cutPartialLine(fd, af->start, name);
    if (af->start < 0 || !(af->fp = fdopen(fd, "a"))) {
        close(fd);
        af->fp = NULL;
    }
    return af->fp;
}

int zub_append_close(zub_appendfile *af, const char *name) {
    if (!af->fp) return -1;
    int failed = fflush(af->fp) != 0 || ferror(af->fp);
    if (failed) {
        /* Whatever part got in would join the next line written to the file. */
        if (ftruncate(fileno(af->fp), af->start) == 0)
            fprintf(stderr,
                    _("Zub: error: Only part of the data reached file %s; that part was taken "
                      "back.\n"),
                    showname(stderr, name));
    }
    if (fclose(af->fp) != 0) failed = 1;
    af->fp = NULL;
    return failed ? -1 : 0;
}

int zub_append(const char *name, const char *data, size_t len) {
    zub_appendfile af;
    FILE *fp = zub_append_open(&af, name);
    if (!fp) return -1;
    /* One buffer holding everything: a single write, so that a parallel reader never sees
     * a partial line of ours either. */
    setvbuf(fp, NULL, _IOFBF, len + 1);
    size_t put = fwrite(data, 1, len, fp);
    (void)put; /* a short write sets the error that the close reports */
    return zub_append_close(&af, name);
}

int zub_write_all(int fd, const char *data, size_t len) {
    while (len > 0) {
        ssize_t n = write(fd, data, len);
        if (n < 0 && errno != EINTR) return -1;
        if (n > 0) {
            data += n;
            len -= (size_t)n;
        }
    }
    return 0;
}

int zub_open_private_dir(const char *dir) {
    int dfd = open(dir, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    if (dfd >= 0 && (fstat(dfd, &st) != 0 || st.st_uid != geteuid() || (st.st_mode & 077) != 0)) {
        close(dfd);
        dfd = -1;
    }
    return dfd;
}

FILE *zub_open_private_temp(const char *tmpdir, const char *base, char *name, size_t size) {
    char dir[DD_MAXPATH];
    int n = snprintf(dir, sizeof dir, "%s/zub-%lu", tmpdir, (unsigned long)geteuid());
    if (n < 0 || (size_t)n >= sizeof dir) return NULL;
    char file[DD_MAXPATH];
    int written = snprintf(file, sizeof file, "%s/%s", dir, base);
    if (written < 0 || (size_t)written >= size || (size_t)written >= sizeof file) return NULL;
    if (mkdir(dir, 0700) != 0 && errno != EEXIST) return NULL;
    int dfd = zub_open_private_dir(dir);
    if (dfd < 0) {
        /* Someone else's, a link, or open to others: whatever is in it is not private. */
        fprintf(stderr,
                _("Zub: error: %s is not a private directory of your own; it is not used.\n"),
                showname(stderr, dir));
        return NULL;
    }
    int fd = openat(dfd, base, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    close(dfd);
    if (fd < 0) return NULL;
    if (checkOpenedForWrite(fd, file, 1) != 0 || fcntl(fd, F_SETFL, 0) != 0 ||
        ftruncate(fd, 0) != 0) {
        close(fd);
        return NULL;
    }
    ignoreFileSizeSignal();
    FILE *fp = fdopen(fd, "w");
    if (!fp) {
        close(fd);
        return NULL;
    }
    memcpy(name, file, (size_t)written + 1);
    return fp;
}

int zub_refuse_line_break(const char *path, const char *file) {
    if (!strchr(path, '\n')) return 0;
    fprintf(stderr, _("Zub: error: A path holding a line break cannot be stored in file %s.\n"),
            showname(stderr, file));
    return 1;
}

int zub_exists_nondir(const char *path) {
    struct stat st;
    return stat(path, &st) == 0 && !S_ISDIR(st.st_mode);
}
