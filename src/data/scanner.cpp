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
#include "data/scanwalk.h"

static const char kTreeFileName[] = "/treedata.zub";

static int scanThreads(void);
static void drawProgress(void *context, long directories, const char *path);
static void clearProgress(void);
static FILE *openTempFallback(char *treefile);
static int returnTo(int fd, const char *path);

/* Set while a progress line stands on standard error, so the next one replaces it. */
static int progressShown;

/* ZUBSCANTHREADS, or the walk's default. */
static int scanThreads(void) {
    const char *value = getenv("ZUBSCANTHREADS");
    if (value && *value) {
        char *end;
        long n = strtol(value, &end, 10);
        if (*end == '\0' && n >= 1) return n > 256 ? 256 : (int)n;
    }
    return scanwalk_default_threads();
}

/* "N directories  path", cut to the terminal width, over the previous one. */
static void drawProgress(void *context, long directories, const char *path) {
    (void)context;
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
    progressShown = 1;
}

static void clearProgress(void) {
    if (progressShown) fputs("\r\033[K", stderr);
    progressShown = 0;
}

void finddirs(const char *dir, int *offset, FILE *out, int *homeFromEnv, nameset *excludes) {
    if (!dir) return;
    scanwalk_job job = {};
    job.start = dir;
    job.offset = offset ? *offset : 0;
    job.out = out;
    job.homeFromEnv = homeFromEnv;
    job.excludes = excludes;
    job.threads = scanThreads();
    const char *pseudo = getenv("ZUBSCANPSEUDO");
    job.pseudo = pseudo && *pseudo && strcmp(pseudo, "0") != 0;
    int live = isatty(STDERR_FILENO);
    if (live) job.progress = drawProgress;
    struct timespec begun, ended;
    clock_gettime(CLOCK_MONOTONIC, &begun);
    long lines = scanwalk_run(&job);
    clock_gettime(CLOCK_MONOTONIC, &ended);
    if (live) {
        clearProgress();
        double seconds =
            (double)(ended.tv_sec - begun.tv_sec) + (double)(ended.tv_nsec - begun.tv_nsec) / 1e9;
        fprintf(stderr, _("%d directories in %.1f s\n"), (int)lines, seconds);
    }
}

void q_insert(dirqueue *queue, const char *name) {
    if (!queue || !name || !*name) return;
    dirqueue_node *node = (dirqueue_node *)malloc(sizeof(dirqueue_node));
    size_t length = strlen(name);
    char *copy = node ? (char *)malloc(length + 1) : NULL;
    if (!node || !copy) {
        /* One subdirectory is lost; the walk goes on. */
        perror("malloc");
        free(node);
        return;
    }
    memcpy(copy, name, length + 1);
    node->name = copy;
    node->next = NULL;
    if (queue->head)
        queue->tail->next = node;
    else
        queue->head = node;
    queue->tail = node;
}

int q_remove(dirqueue *queue, char *buffer) {
    if (!queue || !queue->head) return 0;
    dirqueue_node *node = queue->head;
    size_t length = strlen(node->name);
    if (length >= DD_MAXPATH) length = DD_MAXPATH - 1;
    memcpy(buffer, node->name, length);
    buffer[length] = '\0';
    queue->head = node->next;
    free(node->name);
    free(node);
    return 1;
}

/* A temporary directory is usually shared: the file goes into a directory of this user's
 * own below it, where nobody else can plant a link or a file. It is truncated whatever
 * the append flag said. */
static FILE *openTempFallback(char *treefile) {
    static const char *const vars[] = {"TEMP", "TMP", "TMPDIR"};
    for (const char *var : vars) {
        const char *value = getenv(var);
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

int scanDisk(char *path, char *treefile, int relative, int append, int *homeFromEnv,
             nameset *excludes) {
    int offset = 0;
    zub_fixpath(path, DD_MAXPATH);
    zub_fixpath(treefile, DD_MAXPATH);
    char remembered[DD_MAXPATH];
    if (!zub_getcwd(remembered, DD_MAXPATH)) remembered[0] = '\0';

    if (zub_isdir(path) != 0) {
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
            if (zub_getcwd(start, DD_MAXPATH)) {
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

    /* A replaced tree file is written beside the old one and renamed into place only when
     * whole; an appended one can only be written in place. */
    zub_newfile nf;
    zub_appendfile af = {NULL, 0};
    int replacing = !append;
    /* Held until the file is complete: an addition made meanwhile by another run would
     * otherwise go to the file this scan replaces, and be lost. */
    int lock = zub_lock(treefile);
    FILE *out = append ? zub_append_open(&af, treefile) : zub_newfile_open(&nf, treefile);
    if (!out) {
        replacing = 0;
        out = openTempFallback(treefile);
    }
    if (!out) {
        zub_unlock(lock);
        fprintf(stderr, _("Zub: error: Write access to tree-file denied.\nZub: Set TEMP "
                          "environment variable if this is a read-only disk.\n"));
        if (back >= 0) close(back);
        return -1;
    }
    /* Lines are short and many. */
    static char outBuffer[1 << 16];
    setvbuf(out, outBuffer, _IOFBF, sizeof outBuffer);

    finddirs(path, &offset, out, homeFromEnv, excludes);

    int failed;
    if (replacing) {
        failed = zub_newfile_commit(&nf) != 0; /* it fails too when a write failed */
    } else if (out == af.fp) {
        failed = zub_append_close(&af, treefile) != 0;
    } else {
        failed = ferror(out) != 0;
        if (fclose(out) != 0) failed = 1;
    }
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
