/* Small edits that keep tree data files current between scans: appending the current
 * directory (and its parents), making and removing directories, and dropping a directory
 * with its subtree from a tree file. Removals rewrite the whole file through a new file
 * that replaces the old one only when written whole. */
#include "treeedit.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Text.h"
#include "common.h"
#include "direnum.h"
#include "match.h"
#include "safefile.h"
#include "scanner.h"
#include "treereader.h"
#include "wfixpath.h"
#include "zubdir.h"

/* The remover's own enumeration record; the scanner has another. */
static dd_entry editEntry;

static void emptyCurrentDir(void);
static int askRecursiveRemove(const char *path);
static void writeSet(const char *file, nameset *set);

void addCurPathToFile(const char *treefile, int *homeFromEnv, int parents) {
    char path[DD_MAXPATH];
    if (!zub_getcwd(path, DD_MAXPATH)) {
        fprintf(stderr, _("Zub: error: can't determine the current directory.\nZub: path "
                          "probably too long.\n"));
        return;
    }
    zub_fixpath(path, DD_MAXPATH);
    rmDriveLetter(path, homeFromEnv);

    /* Locked, so that a removal running at the same time cannot replace the file with a
     * copy read before this line was added. */
    int lock = zub_lock(treefile);
    FILE *fp = fopen(treefile, "a");
    if (!fp) {
        zub_unlock(lock);
        fprintf(stderr, _("Zub: error: Write access to file %s denied.\n"), treefile);
        return;
    }
    fprintf(fp, "%s\n", path);
    printf(_("Zub: %s added to file %s\n"), path, treefile);
    if (parents) {
        for (;;) {
            char *slash = strrchr(path, '/');
            if (!slash) break;
            *slash = '\0';
            if (!strchr(path, '/')) break;
            fprintf(fp, "%s\n", path);
            printf(_("Zub: %s added to file %s\n"), path, treefile);
        }
    }
    /* An append that did not reach the disk must not pass for one that did. */
    int failed = ferror(fp) != 0;
    if (fclose(fp) != 0) failed = 1;
    zub_unlock(lock);
    if (failed) fprintf(stderr, _("Zub: error: Write access to file %s denied.\n"), treefile);
}

void makeDir(char *path, const char *treefile, int *homeFromEnv) {
    zub_fixpath(path, DD_MAXPATH);
    int changed = 0;
    char drive[3] = "";
    changeDisk(path, &changed, drive, homeFromEnv);
    if (zub_mkdir(path, 0777) != 0) {
        fprintf(stderr, _("Zub: error: Permission denied to create directory %s\n"), path);
        return;
    }
    int back = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (back < 0) return; /* without a way back the current directory would be lost */
    if (zub_chdir(path) == 0) {
        addCurPathToFile(treefile, homeFromEnv, 0);
        if (fchdir(back) != 0) {
            /* The directory we came from is gone; nothing depends on it any more. */
        }
    }
    close(back);
}

/* 1 to go on, 0 to leave everything as it is. End of input is a refusal, so a closed
 * standard input can never make the question loop. */
static int askRecursiveRemove(const char *path) {
    for (;;) {
        printf(_("Zub: Recursively remove %s  Are you sure? y/n :"), path);
        fflush(stdout);
        int answer = getchar();
        if (answer == EOF) return 0;
        if (answer != '\n') {
            int c;
            while ((c = getchar()) != EOF && c != '\n') {
            }
        }
        if (answer == 'y' || answer == 'Y') return 1;
        if (answer == 'n' || answer == 'N') return 0;
    }
}

void deleteDir(char *path, const char *treefile, int recursive, int *homeFromEnv) {
    zub_fixpath(path, DD_MAXPATH);
    int changed = 0;
    char drive[3] = "";
    changeDisk(path, &changed, drive, homeFromEnv);
    if (zub_isdir(path) != 0) {
        fprintf(stderr, _("Zub: %s is not a directory.\n"), path);
        return;
    }

    int back = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (back < 0) return; /* without a way back the relative path would mean nothing */
    if (zub_chdir(path) == 0) {
        char full[DD_MAXPATH];
        int known = zub_getcwd(full, DD_MAXPATH) != NULL;
        int returned = fchdir(back) == 0;
        if (!known || !returned) {
            /* Removing by a path we could not pin down could hit the wrong directory. */
            fprintf(stderr,
                    _("Zub: error: can't determine path in directory %s\nZub: path probably "
                      "too long.\n"),
                    path);
            close(back);
            return;
        }
        zub_fixpath(full, DD_MAXPATH);
        rmDriveLetter(full, homeFromEnv);
        memcpy(path, full, strlen(full) + 1);
    }

    if (recursive) {
        if (!askRecursiveRemove(path)) {
            close(back);
            return;
        }
        if (fchdir(back) == 0) rmTree(path);
        if (fchdir(back) != 0) {
            /* The start is gone; path is absolute from here on anyway. */
        }
        if (zub_rmdir(path) != 0)
            fprintf(stderr, _("Zub: error: Permission denied to remove directory %s\n"), path);
        cleanTreeFile(treefile, path);
    } else if (zub_rmdir(path) == 0) {
        printf(_("Zub: Removed directory %s\n"), path);
        cleanTreeFile(treefile, path);
    } else {
        fprintf(stderr, _("Zub: error: Permission denied to remove directory %s\n"), path);
    }
    close(back);
}

/* Empties the current directory, depth first. Whatever is not a directory, a symbolic link
 * included, is removed itself, so the removal never reaches outside the tree. */
static void emptyCurrentDir(void) {
    dirqueue queue = {NULL, NULL};
    for (int rc = dd_findfirst(default_mask, &editEntry, 0x77); rc == 0;
         rc = dd_findnext(&editEntry)) {
        if (S_ISDIR(editEntry.mode)) {
            if (!SpecialDir(editEntry.name)) q_insert(&queue, editEntry.name);
        } else if (remove(editEntry.name) != 0) {
            fprintf(stderr, _("Zub: error: Permission denied to remove file %s\n"), editEntry.name);
        }
    }
    /* The names are taken off the queue directly, not through a path-sized buffer: a deep
     * tree must not cost a kilobyte of stack per level. */
    while (queue.head) {
        dirqueue_node *node = queue.head;
        queue.head = node->next;
        rmTree(node->name);
        if (zub_rmdir(node->name) != 0)
            fprintf(stderr, _("Zub: error: Permission denied to remove directory %s\n"),
                    node->name);
        free(node->name);
        free(node);
    }
}

void rmTree(const char *dir) {
    if (!dir || zub_chdir_nofollow(dir) != 0) return;
    emptyCurrentDir();
    if (zub_chdir("..") != 0) {
        /* The directory vanished under us; later removals then find nothing here. */
    }
}

void cleanTreeFile(const char *treefile, const char *dir) {
    /* Held from the read to the rename: whatever another run adds meanwhile waits and
     * lands in the new file instead of the one being replaced. */
    int lock = zub_lock(treefile);
    nameset *set = namesetNew();
    /* A file that exists but cannot be read must not be replaced by an empty one. A
     * missing file is created empty. */
    FILE *probe = fopen(treefile, "r");
    int unreadable = !probe && errno != ENOENT;
    if (probe) fclose(probe);
    read_treefile(treefile, set, 0);
    if (!unreadable) {
        rmDirFromList(dir, set);
        writeSet(treefile, set);
    }
    zub_unlock(lock);
    freeNameset(set, 1);
}

void rmDirFromList(const char *dir, nameset *set) {
    if (!dir || !set) return;
    char pattern[DD_MAXPATH];
    textCopy(pattern, dir, sizeof pattern);
    zub_fixpath(pattern, DD_MAXPATH);
    char below[DD_MAXPATH + 2];
    snprintf(below, sizeof below, "%s/*", pattern);

    /* One pass that keeps the survivors in order: the same result as removing the matches
     * one by one, without moving the rest of a long list for each. */
    int size = getSizeOfNamesetArray(set);
    char **slots = namesetGetArray(set);
    int kept = 0;
    for (int i = 0; i < size; i++) {
        char *entry = slots[i];
        if (entry && (dd_match(entry, pattern, 1) || dd_match(entry, below, 1)))
            free(entry);
        else
            slots[kept++] = entry;
    }
    setSizeOfNamesetArray(set, kept);
}

void writeList(const char *file, nameset *set) {
    int lock = zub_lock(file);
    writeSet(file, set);
    zub_unlock(lock);
}

/* writeList without the lock, for a caller that holds it already (a second lock on the
 * same file from this run would wait for itself). */
static void writeSet(const char *file, nameset *set) {
    zub_newfile nf;
    FILE *fp = zub_newfile_open(&nf, file);
    if (!fp) {
        fprintf(stderr, _("Zub: error: Write access to file %s denied.\n"), file);
        return;
    }
    int size = getSizeOfNamesetArray(set);
    for (int i = 0; i < size; i++) {
        const char *entry = elementAtNamesetArray(i, set);
        if (entry) fprintf(fp, "%s\n", entry);
    }
    int failed;
    if (ferror(fp)) {
        zub_newfile_abort(&nf);
        failed = 1;
    } else {
        failed = zub_newfile_commit(&nf) != 0;
    }
    if (failed) fprintf(stderr, _("Zub: error: Write access to file %s denied.\n"), file);
}
