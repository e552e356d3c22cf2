/* Whole-file rewrites: the new contents go to a temporary file in the same directory as
 * the file they replace, and only a completely written, synced file is renamed over it.
 * An interrupted run, a full disk or a write error so leaves the old file whole. Also the
 * advisory lock that keeps two runs from editing one file at the same time. */
#include "safefile.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

static int resolveTarget(const char *name, char *target, size_t size);
static void removePendingOnSignal(int sig);
static void watchPending(const char *temp);
static void unwatchPending(void);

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

/* The file a rewrite must replace: a symbolic link is kept and its target rewritten. */
static int resolveTarget(const char *name, char *target, size_t size) {
    struct stat st;
    if (lstat(name, &st) == 0 && S_ISLNK(st.st_mode)) {
        char *real = realpath(name, NULL);
        if (real) {
            size_t len = strlen(real);
            if (len >= size) {
                free(real);
                errno = ENAMETOOLONG;
                return -1;
            }
            memcpy(target, real, len + 1);
            free(real);
            return 0;
        }
        /* A dangling link: write where it points, relative to the link's directory. */
        char link[DD_MAXPATH];
        ssize_t n = readlink(name, link, sizeof link - 1);
        if (n < 0) return -1;
        link[n] = '\0';
        if (link[0] == '/') {
            if ((size_t)n >= size) return errno = ENAMETOOLONG, -1;
            memcpy(target, link, n + 1);
            return 0;
        }
        const char *slash = strrchr(name, '/');
        size_t dirlen = slash ? (size_t)(slash - name + 1) : 0;
        if (dirlen + n >= size) return errno = ENAMETOOLONG, -1;
        memcpy(target, name, dirlen);
        memcpy(target + dirlen, link, n + 1);
        return 0;
    }
    size_t len = strlen(name);
    if (len >= size) {
        errno = ENAMETOOLONG;
        return -1;
    }
    memcpy(target, name, len + 1);
    return 0;
}

FILE *zub_newfile_open(zub_newfile *nf, const char *name) {
    nf->fp = NULL;
    nf->temp[0] = '\0';
    if (resolveTarget(name, nf->target, sizeof nf->target) != 0) return NULL;
    int written = snprintf(nf->temp, sizeof nf->temp, "%s.XXXXXX", nf->target);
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
    if (stat(nf->target, &st) == 0) {
        mode = st.st_mode & 07777;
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

int zub_newfile_commit(zub_newfile *nf) {
    if (!nf->fp) return -1;
    int failed = fflush(nf->fp) != 0 || ferror(nf->fp);
    if (!failed && fsync(fileno(nf->fp)) != 0) failed = 1;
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

int zub_lock(const char *file) {
    /* Beside the real file, so that a link and its target share one lock. The lock is
     * never on the file itself: a rewrite renames a new inode into place, and a lock on
     * the old one would not keep an append from reaching a file about to be replaced. */
    char target[DD_MAXPATH];
    char name[DD_MAXPATH + 8];
    if (resolveTarget(file, target, sizeof target) != 0) return -1;
    int written = snprintf(name, sizeof name, "%s.lock", target);
    if (written < 0 || (size_t)written >= sizeof name) return -1;
    /* Anyone else's lock file could be held locked forever. Removing the file later would
     * let two runs lock different inodes under one name, so it stays. */
    int fd = zub_open_own(name, O_RDONLY | O_CREAT, 0600);
    if (fd < 0) fd = zub_open_own(name, O_RDONLY, 0); /* a read-only directory may hold one */
    if (fd < 0) return -1;
    int rc;
    do {
        rc = flock(fd, LOCK_EX);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

void zub_unlock(int fd) {
    if (fd >= 0) close(fd); /* closing releases the lock */
}
