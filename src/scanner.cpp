/* The disk scanner: walks a directory tree depth first, changing into each directory, and
 * writes one tree-file line per directory, each directory before its subdirectories. The
 * subdirectory names of the directory being visited wait in a small queue, so memory grows
 * with the depth and width of the current path, not with the size of the disk. */
#include "scanner.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common.h"
#include "direnum.h"
#include "pathlist.h"
#include "safefile.h"
#include "wfixpath.h"
#include "zubdir.h"

static const char kTreeFileName[] = "/treedata.zub";

/* One walk: the output and its settings, and the physical path of the current directory,
 * grown and cut as the walk goes down and up. Building a child's path from its parent's
 * saves a getcwd per directory and gives the same text, since no link is ever entered. */
typedef struct scanwalk {
    int *offset;
    FILE *out;
    int *homeFromEnv;
    nameset *excludes;
    char raw[DD_MAXPATH];
    size_t rawLength;
} scanwalk;

/* Module state of a walk: the stored form of the current directory and one enumeration
 * record. Neither has to survive a nested visit. */
static char pathBuffer[DD_MAXPATH];
static dd_entry scanEntry;

static void visitHere(scanwalk *w);
static void visitChild(scanwalk *w, const char *name);
static void leaveDir(scanwalk *w);
static int hasLineBreak(const char *text);
static FILE *openTempFallback(char *treefile);
static int returnTo(int fd, const char *path);

static int hasLineBreak(const char *text) { return strpbrk(text, "\n\r") != NULL; }

/* Back to the parent of the current directory. ".." leads there because the walk never
 * enters a link; should it fail (the directory vanished), the parent's path still does. */
static void leaveDir(scanwalk *w) {
    if (zub_chdir("..") == 0) return;
    char parent[DD_MAXPATH];
    memcpy(parent, w->raw, w->rawLength + 1);
    char *slash = strrchr(parent, '/');
    if (slash == parent)
        slash[1] = '\0';
    else if (slash)
        *slash = '\0';
    if (zub_chdir(parent) != 0) {
        /* Nowhere sensible to go: the caller returns to its remembered directory. */
    }
}

/* Writes the current directory, whose physical path w->raw holds, then its subtree. */
static void visitHere(scanwalk *w) {
    memcpy(pathBuffer, w->raw, w->rawLength + 1);
    replace_volume_path_HOME(pathBuffer, DD_MAXPATH);
    zub_fixpath(pathBuffer, DD_MAXPATH);
    rmDriveLetter(pathBuffer, w->homeFromEnv);

    /* A line break cannot be part of one line of a tree file: the directory and its
     * subtree stay out. Names are tested when queued; this catches the start path. */
    if (hasLineBreak(pathBuffer) || pathInNameset(pathBuffer, w->excludes) != -1) return;

    size_t length = strlen(pathBuffer);
    size_t cut = *w->offset > 0 ? (size_t)*w->offset : 0;
    if (length > cut) fputs(pathBuffer + cut, w->out);
    putc('\n', w->out);

    dirqueue queue = {NULL, NULL};
    for (int rc = dd_findfirst(default_mask, &scanEntry, 0x77); rc == 0;
         rc = dd_findnext(&scanEntry)) {
        if (!S_ISDIR(scanEntry.mode) || SpecialDir(scanEntry.name)) continue;
        if (hasLineBreak(scanEntry.name)) continue;
        q_insert(&queue, scanEntry.name);
    }
    /* Names are at most NAME_MAX bytes; q_remove wants a path-sized buffer. */
    char name[DD_MAXPATH];
    while (q_remove(&queue, name)) visitChild(w, name);
}

static void visitChild(scanwalk *w, const char *name) {
    if (zub_chdir_nofollow(name) != 0) return;
    size_t parentLength = w->rawLength;
    size_t nameLength = strlen(name);
    /* The root's children need no extra slash. */
    size_t sep = (parentLength == 1 && w->raw[0] == '/') ? 0 : 1;
    if (parentLength + sep + nameLength >= DD_MAXPATH) {
        /* getcwd would fail here: report it as such and leave the subtree out. */
        printf(_("Zub: error: finddirs(): can't determine path in directory %s\nZub: path "
                 "probably too long.\n"),
               name);
        leaveDir(w);
        return;
    }
    if (sep) w->raw[parentLength] = '/';
    memcpy(w->raw + parentLength + sep, name, nameLength + 1);
    w->rawLength = parentLength + sep + nameLength;
    visitHere(w);
    leaveDir(w);
    w->rawLength = parentLength;
    w->raw[parentLength] = '\0';
}

void finddirs(const char *dir, int *offset, FILE *out, int *homeFromEnv, nameset *excludes) {
    if (!dir) return;
    /* The start may be reached through a link, and then ".." would not lead back. */
    int back = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (zub_chdir(dir) != 0) {
        if (back >= 0) close(back);
        return;
    }
    scanwalk *w = (scanwalk *)malloc(sizeof(scanwalk));
    if (!w || !getcwd(w->raw, sizeof w->raw)) {
        printf(_("Zub: error: finddirs(): can't determine path in directory %s\nZub: path "
                 "probably too long.\n"),
               dir);
    } else {
        w->offset = offset;
        w->out = out;
        w->homeFromEnv = homeFromEnv;
        w->excludes = excludes;
        w->rawLength = strlen(w->raw);
        visitHere(w);
    }
    free(w);
    if (back >= 0) {
        if (fchdir(back) != 0 && zub_chdir("..") != 0) {
            /* The caller returns to its remembered directory. */
        }
        close(back);
    } else if (zub_chdir("..") != 0) {
        /* As above. */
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
    printf(_("Zub: Please wait. Scanning disk. Building treedata-file from %s\n"), path);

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
        if (ferror(out)) {
            zub_newfile_abort(&nf);
            failed = 1;
        } else {
            failed = zub_newfile_commit(&nf) != 0;
        }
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
