/* The disk scanner: prepares a scan (start directory, announcement, output file with its
 * fallback) and hands the walk to scanwalk, which writes one tree-file line per directory,
 * each directory before its subdirectories. Progress is shown only on a terminal. */
#include "data/scanner.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "base/direnum.h"
#include "base/showname.h"
#include "base/wfixpath.h"
#include "base/zubdir.h"
#include "core/common.h"
#include "data/pathlist.h"
#include "data/safefile.h"
#include "data/scanrecord.h"
#include "data/scanwalk.h"

static const char kTreeFileName[] = "/treedata.zub";

/* A directory changed less than this before the scan began is read again next time: the
 * clocks of file systems step coarsely, and network ones may run a little off. */
static const int64_t kSettleNs = 3000000000LL;

static int64_t wallClock(void);
static void walk(const char *dir, int *offset, FILE *out, int *homeFromEnv, nameset *excludes,
                 const scan_settings *settings, scanrecord *previous, scanrecord_writer *record,
                 int64_t began);
static void drawProgress(void *context, long directories, const char *path);
static void clearProgress(int shown);
static FILE *openTempFallback(char *treefile, const scan_settings *settings);
static int returnTo(int fd, const char *path);

static int64_t wallClock(void) {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return scanrecord_nanoseconds(now);
}

/* "N directories  path", cut to the terminal width, over the previous one. context is the
 * caller's flag, set while a progress line stands on standard error. */
static void drawProgress(void *context, long directories, const char *path) {
    struct winsize ws;
    size_t width = 80;
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) width = ws.ws_col;
    char line[DD_MAXPATH + 128];
    int n = snprintf(line, sizeof line, _("%d directories  %s"), (int)directories,
                     showname(stderr, path));
    if (n < 0) return;
    size_t length = strlen(line);
    /* One column short of the width, so the terminal never wraps; a cut never splits a
     * character of a multibyte encoding, whose later bytes are 10xxxxxx. */
    size_t columns = 0, at = 0;
    while (at < length) {
        size_t next = at + 1;
        while (next < length && ((unsigned char)line[next] & 0xc0) == 0x80) next++;
        if (columns + 1 >= width) break;
        columns++;
        at = next;
    }
    line[at] = '\0';
    fprintf(stderr, "\r\033[K%s", line);
    fflush(stderr);
    *(int *)context = 1;
}

static void clearProgress(int shown) {
    if (shown) fputs("\r\033[K", stderr);
}

void finddirs(const char *dir, int *offset, FILE *out, int *homeFromEnv, nameset *excludes,
              const scan_settings *settings) {
    walk(dir, offset, out, homeFromEnv, excludes, settings, NULL, NULL, 0);
}

static void walk(const char *dir, int *offset, FILE *out, int *homeFromEnv, nameset *excludes,
                 const scan_settings *settings, scanrecord *previous, scanrecord_writer *record,
                 int64_t began) {
    if (!dir) return;
    scanwalk_job job = {};
    job.start = dir;
    job.offset = offset ? *offset : 0;
    job.out = out;
    job.homeFromEnv = homeFromEnv;
    job.home = settings->home;
    job.excludes = excludes;
    job.threads = settings->threads > 0 ? settings->threads : scanwalk_default_threads();
    job.pseudo = settings->pseudo;
    job.previous = previous;
    job.record = record;
    job.notBefore = began - kSettleNs;
    int live = isatty(STDERR_FILENO);
    int progressShown = 0;
    if (live) {
        job.progress = drawProgress;
        job.progressContext = &progressShown;
    }
    struct timespec begun, ended;
    clock_gettime(CLOCK_MONOTONIC, &begun);
    long lines = scanwalk_run(&job);
    clock_gettime(CLOCK_MONOTONIC, &ended);
    if (live) {
        clearProgress(progressShown);
        double seconds =
            (double)(ended.tv_sec - begun.tv_sec) + (double)(ended.tv_nsec - begun.tv_nsec) / 1e9;
        fprintf(stderr, _("%d directories in %.1f s\n"), (int)lines, seconds);
    }
}

/* A temporary directory is usually shared: the file goes into a directory of this user's
 * own below it, where nobody else can plant a link or a file. It is truncated whatever
 * the append flag said. */
static FILE *openTempFallback(char *treefile, const scan_settings *settings) {
    for (const char *value : settings->tempDirs) {
        if (!value) continue;
        FILE *fp = zub_open_private_temp(value, kTreeFileName + 1, treefile, DD_MAXPATH);
        if (fp) return fp;
    }
    return NULL;
}

/* Back to the directory the scan started in: by descriptor when it could be kept, else
 * by its path. */
static int returnTo(int fd, const char *path) {
    if (fd >= 0 && fchdir(fd) == 0) return 0;
    return path[0] ? zub_chdir(path) : -1;
}

/* The scan record a scan of treefile reads and renews: the previous one when it can be
 * trusted, and the writer of this scan's (none when no record is kept, or the file written
 * is not the one the record would describe). */
typedef struct recording {
    char name[DD_MAXPATH + 16];
    uint64_t key;
    int64_t begun;
    int kept;
    scanrecord *previous;
    scanrecord_writer *writer;
} recording;

/* Read under the tree file's lock, so that the previous record is the latest one. */
static void recordingOpen(recording *rec, const char *treefile, const nameset *excludes,
                          const scan_settings *settings) {
    rec->begun = wallClock();
    rec->previous = NULL;
    rec->writer = NULL;
    rec->key = 0;
    rec->kept = settings->recordDir && settings->recordDir[0] &&
                scanrecord_path(settings->recordDir, treefile, rec->name, sizeof rec->name) == 0;
    if (!rec->kept) return;
    rec->key = scanrecord_settings(excludes, settings->pseudo);
    rec->previous = scanrecord_load(rec->name, rec->key, rec->begun);
}

static void recordingStart(recording *rec) {
    if (rec->kept) rec->writer = scanrecord_create(rec->name, rec->key, rec->begun);
}

/* Commits this scan's record unless the scan failed; an added subtree leaves what was known
 * of the rest of the file valid. A record that failed only costs the next scan time. */
static void recordingClose(recording *rec, int failed, int addition) {
    if (rec->writer) {
        if (addition && !failed) scanrecord_keep_unseen(rec->writer, rec->previous);
        if (failed)
            scanrecord_abort(rec->writer);
        else
            scanrecord_commit(rec->writer);
    }
    scanrecord_free(rec->previous);
}

int scanSubtree(char *path, const char *treefile, FILE *out, int *homeFromEnv, nameset *excludes,
                const scan_settings *settings) {
    zub_fixpath(path, DD_MAXPATH);
    if (!zub_is_directory(path)) {
        fprintf(stderr, _("Zub: error: Permission denied to open directory %s\n"), path);
        return -1;
    }
    fprintf(stderr, _("Zub: Please wait. Scanning disk. Building treedata-file from %s\n"), path);
    char remembered[DD_MAXPATH];
    if (!zub_getcwd(remembered, DD_MAXPATH, settings->home)) remembered[0] = '\0';
    int back = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    /* Under the tree file's lock, as an addition's scan. */
    zub_lockfile lock = zub_lock(treefile);
    recording rec;
    recordingOpen(&rec, treefile, excludes, settings);
    recordingStart(&rec);
    int offset = 0;
    walk(path, &offset, out, homeFromEnv, excludes, settings, rec.previous, rec.writer, rec.begun);
    int failed = fflush(out) != 0 || ferror(out);
    recordingClose(&rec, failed, 1);
    zub_unlock(lock);
    if (returnTo(back, remembered) != 0) {
        /* Nothing more to do: where we started is gone. */
    }
    if (back >= 0) close(back);
    return failed ? -1 : 0;
}

int scanDisk(char *path, char *treefile, int relative, int append, int *homeFromEnv,
             nameset *excludes, const scan_settings *settings) {
    int offset = 0;
    zub_fixpath(path, DD_MAXPATH);
    zub_fixpath(treefile, DD_MAXPATH);
    char remembered[DD_MAXPATH];
    if (!zub_getcwd(remembered, DD_MAXPATH, settings->home)) remembered[0] = '\0';

    if (!zub_is_directory(path)) {
        fprintf(stderr, _("Zub: error: Permission denied to open directory %s\n"), path);
        return -1;
    }
    /* Standard error: standard output may be read by a completion or a pipe. */
    fprintf(stderr, _("Zub: Please wait. Scanning disk. Building treedata-file from %s\n"), path);

    int changed = 0;
    char drive[3] = "";
    changeDisk(path, &changed, drive, homeFromEnv);
    int back = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);

    if (relative) {
        if (zub_chdir(path) == 0) {
            char start[DD_MAXPATH];
            if (zub_getcwd(start, DD_MAXPATH, settings->home)) {
                zub_fixpath(start, DD_MAXPATH);
                rmDriveLetter(start, homeFromEnv);
                size_t length = strlen(start);
                offset = (int)(length > 0 && start[length - 1] == '/' ? length : length + 1);
            }
        }
        if (returnTo(back, remembered) != 0) {
            /* The walk below changes by absolute path first; nothing depends on this. */
        }
    }

    /* The new tree file is written beside the old one and renamed into place only when
     * whole; an addition starts it with the old lines. Only where no file can be made
     * beside it is an addition written in place. */
    zub_newfile nf;
    zub_appendfile af = {NULL, 0};
    /* Held until the file is complete: an addition made meanwhile by another run would
     * otherwise go to the file this scan replaces, and be lost. */
    zub_lockfile lock = zub_lock(treefile);
    recording rec;
    recordingOpen(&rec, treefile, excludes, settings);
    FILE *out = append ? zub_newfile_open_copy(&nf, treefile) : zub_newfile_open(&nf, treefile);
    int replacing = out != NULL;
    if (!out && append && (errno == EACCES || errno == EROFS)) out = zub_append_open(&af, treefile);
    if (!out) out = openTempFallback(treefile, settings);
    /* The record stays with the file it describes: a file written elsewhere gets none. */
    if (out && !replacing && out != af.fp) rec.kept = 0;
    if (!out) {
        recordingClose(&rec, 1, 0);
        zub_unlock(lock);
        fprintf(stderr, _("Zub: error: Write access to tree-file denied.\nZub: Set TEMP "
                          "environment variable if this is a read-only disk.\n"));
        if (back >= 0) close(back);
        return -1;
    }
    /* Lines are short and many. The buffer outlives the stream: each ending below closes
     * it before returning. Written in place, the walk's blocks of whole lines go straight
     * to the file, each in one write: a kill between two leaves no half line. */
    char outBuffer[1 << 16];
    if (out == af.fp)
        setvbuf(out, NULL, _IONBF, 0);
    else
        setvbuf(out, outBuffer, _IOFBF, sizeof outBuffer);

    recordingStart(&rec);
    walk(path, &offset, out, homeFromEnv, excludes, settings, rec.previous, rec.writer, rec.begun);

    int failed;
    if (replacing) {
        /* An addition that did not get in whole is taken back, as it is in place. */
        if (append && (fflush(out) != 0 || ferror(out)))
            fprintf(stderr,
                    _("Zub: error: Only part of the data reached file %s; that part was taken "
                      "back.\n"),
                    showname(stderr, treefile));
        failed = zub_newfile_commit(&nf) != 0; /* it fails too when a write failed */
    } else if (out == af.fp) {
        failed = zub_append_close(&af, treefile) != 0;
    } else {
        failed = ferror(out) != 0;
        if (fclose(out) != 0) failed = 1;
    }
    recordingClose(&rec, failed, append);
    zub_unlock(lock);
    if (failed)
        fprintf(stderr, _("Zub: error: Write access to tree-file denied.\nZub: Set TEMP "
                          "environment variable if this is a read-only disk.\n"));
    if (returnTo(back, remembered) != 0) {
        /* Nothing more to do: where we started is gone. */
    }
    if (back >= 0) close(back);
    return failed ? -1 : 0;
}
