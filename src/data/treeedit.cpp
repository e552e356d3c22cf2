/* Small edits that keep tree data files current between scans: appending the current
 * directory (and its parents), making and removing directories, and dropping a directory
 * with its subtree from a tree file. Removals stream the file through a new one that
 * replaces it only when written whole; the lines kept go through byte for byte, but for
 * the tidying of slashes, carriage returns and empty lines, so that no name is changed. */
#include "data/treeedit.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "base/direnum.h"
#include "base/match.h"
#include "base/showname.h"
#include "base/wfixpath.h"
#include "base/zubdir.h"
#include "core/common.h"
#include "data/safefile.h"
#include "records/Text.h"

/* Reads and writes of a removal rewrite go in blocks of this size. */
enum { REWRITE_BLOCK = 1 << 20 };

/* A directory still to be emptied and removed, as it was when its parent was read. */
typedef struct subdir {
    char *name;
    dev_t dev;
    ino_t ino;
    struct subdir *next;
} subdir;

/* The lines a rewrite drops: dir and what lies below it, letter case ignored; or, when dir
 * is NULL, the lines of lines and what lies at or below a path of subtrees, exactly. */
typedef struct dropped_lines {
    const char *dir;
    size_t dirLen;
    const std::unordered_set<std::string> *subtrees;
    const std::unordered_set<std::string> *lines;
    /* The watcher's edits: a tree file not made yet is no error, only empty. */
    int missingIsEmpty;
} dropped_lines;

static void emptyDirAt(int dfd);
static int isDropped(const char *line, size_t len, const dropped_lines *drop, std::string *text);
static int appendLocked(const char *treefile, const char *lines, size_t len);
static int rewriteWithout(const char *treefile, const dropped_lines *drop, const char *text = NULL,
                          size_t textSize = 0);
static int askRecursiveRemove(const char *path);
static int foldEqual(const char *a, const char *b, size_t n);
static int liesAtOrBelow(const char *line, size_t len, const char *dir, size_t dirLen);
static int streamWithout(int in, FILE *out, const dropped_lines *drop);
static const char *findDoubleSlash(const char *p, size_t n);

int addCurPathToFile(const char *treefile, int *homeFromEnv, home_spelling *home, int parents) {
    char path[DD_MAXPATH];
    if (!zub_getcwd(path, DD_MAXPATH, home)) {
        fprintf(stderr, _("Zub: error: can't determine the current directory.\nZub: path "
                          "probably too long.\n"));
        return -1;
    }
    /* A name from the disk: its backslashes are characters, not separators. */
    path[zub_tidypath(path, strlen(path))] = '\0';
    rmDriveLetter(path, homeFromEnv);
    if (zub_refuse_line_break(path, treefile)) return -1;

    /* Every line in one piece, so that a failure takes back all of it or none. */
    size_t len = strlen(path);
    char *lines = textNewSize((int)((len + 1) * (parents ? len + 1 : 1) + 1));
    size_t used = 0;
    char *shown = lines;
    for (;;) {
        memcpy(lines + used, path, len);
        used += len;
        lines[used++] = '\n';
        if (!parents) break;
        char *slash = strrchr(path, '/');
        if (!slash) break;
        *slash = '\0';
        if (!strchr(path, '/')) break;
        len = strlen(path);
    }
    lines[used] = '\0';

    int failed = appendLocked(treefile, lines, used) != 0;
    if (!failed) {
        for (char *end; (end = strchr(shown, '\n')) != NULL; shown = end + 1) {
            *end = '\0';
            printf(_("Zub: %s added to file %s\n"), showname(stdout, shown),
                   showname(stdout, treefile));
        }
    }
    free(lines);
    return failed ? -1 : 0;
}

int makeDir(char *path, const char *treefile, int *homeFromEnv, home_spelling *home) {
    zub_fixpath(path, DD_MAXPATH);
    int changed = 0;
    char drive[3] = "";
    changeDisk(path, &changed, drive, homeFromEnv);
    /* Its line could not be stored: better not made at all. */
    if (zub_refuse_line_break(path, treefile)) return -1;
    if (zub_mkdir(path, 0777) != 0) {
        fprintf(stderr, _("Zub: error: Permission denied to create directory %s\n"),
                showname(stderr, path));
        return -1;
    }
    int back = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (back < 0) return -1; /* without a way back the current directory would be lost */
    int rc = -1;
    if (zub_chdir(path) == 0) {
        rc = addCurPathToFile(treefile, homeFromEnv, home, 0);
        if (fchdir(back) != 0) {
            /* The directory we came from is gone; nothing depends on it any more. */
        }
    }
    close(back);
    return rc;
}

/* 1 to go on, 0 to leave everything as it is. End of input is a refusal, so a closed
 * standard input can never make the question loop. */
static int askRecursiveRemove(const char *path) {
    for (;;) {
        printf(_("Zub: Recursively remove %s  Are you sure? y/n :"), showname(stdout, path));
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

int deleteDir(char *path, const char *treefile, int recursive, int *homeFromEnv,
              home_spelling *home) {
    zub_fixpath(path, DD_MAXPATH);
    int changed = 0;
    char drive[3] = "";
    changeDisk(path, &changed, drive, homeFromEnv);
    if (!zub_is_directory(path)) {
        fprintf(stderr, _("Zub: %s is not a directory.\n"), showname(stderr, path));
        return -1;
    }

    int back = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (back < 0) return -1; /* without a way back the relative path would mean nothing */
    if (zub_chdir(path) == 0) {
        char full[DD_MAXPATH];
        int known = zub_getcwd(full, DD_MAXPATH, home) != NULL;
        int returned = fchdir(back) == 0;
        if (!known || !returned) {
            /* Removing by a path we could not pin down could hit the wrong directory. */
            fprintf(stderr,
                    _("Zub: error: can't determine path in directory %s\nZub: path probably "
                      "too long.\n"),
                    path);
            close(back);
            return -1;
        }
        full[zub_tidypath(full, strlen(full))] = '\0';
        rmDriveLetter(full, homeFromEnv);
        memcpy(path, full, strlen(full) + 1);
    }

    int rc = 0;
    if (recursive) {
        if (!askRecursiveRemove(path)) {
            close(back);
            return -1;
        }
        if (fchdir(back) == 0) rmTree(path);
        if (fchdir(back) != 0) {
            /* The start is gone; path is absolute from here on anyway. */
        }
        if (zub_rmdir(path) != 0) {
            fprintf(stderr, _("Zub: error: Permission denied to remove directory %s\n"),
                    showname(stderr, path));
            rc = -1;
        }
        if (cleanTreeFile(treefile, path) != 0) rc = -1;
    } else if (zub_rmdir(path) == 0) {
        printf(_("Zub: Removed directory %s\n"), showname(stdout, path));
        if (cleanTreeFile(treefile, path) != 0) rc = -1;
    } else {
        fprintf(stderr, _("Zub: error: Permission denied to remove directory %s\n"),
                showname(stderr, path));
        rc = -1;
    }
    close(back);
    return rc;
}

/* Empties the directory open at dfd, depth first, by descriptors only: a directory that
 * another user moves away meanwhile is never a way out of the tree. Whatever is not a
 * directory, a symbolic link included, is removed itself, and a directory is entered only
 * when it is still the one that was listed (device and inode). */
static void emptyDirAt(int dfd) {
    int listFd = dup(dfd);
    DIR *d = listFd >= 0 ? fdopendir(listFd) : NULL;
    if (!d) {
        if (listFd >= 0) close(listFd);
        return;
    }
    subdir *head = NULL, **tail = &head;
    while (struct dirent *e = readdir(d)) {
        const char *name = e->d_name;
        if (SpecialDir(name)) continue;
        struct stat st;
        if (fstatat(dfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            subdir *node = (subdir *)textNewSize((int)sizeof(subdir));
            node->name = textNew(name);
            node->dev = st.st_dev;
            node->ino = st.st_ino;
            node->next = NULL;
            *tail = node;
            tail = &node->next;
        } else if (unlinkat(dfd, name, 0) != 0) {
            fprintf(stderr, _("Zub: error: Permission denied to remove file %s\n"),
                    showname(stderr, name));
        }
    }
    closedir(d);
    /* One descriptor per level of depth, none per sibling. */
    while (head) {
        subdir *node = head;
        head = node->next;
        int child = openat(dfd, node->name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat st;
        if (child >= 0 && fstat(child, &st) == 0 && st.st_dev == node->dev &&
            st.st_ino == node->ino)
            emptyDirAt(child);
        if (child >= 0) close(child);
        if (unlinkat(dfd, node->name, AT_REMOVEDIR) != 0)
            fprintf(stderr, _("Zub: error: Permission denied to remove directory %s\n"),
                    showname(stderr, node->name));
        free(node->name);
        free(node);
    }
}

void rmTree(const char *dir) {
    if (!dir) return;
    int dfd = open(dir, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dfd < 0) return;
    emptyDirAt(dfd);
    /* The parent of the directory emptied is where the caller finds itself afterwards. */
    if (fchdir(dfd) != 0 || zub_chdir("..") != 0) {
        /* The directory vanished under us; the caller goes back by its own means. */
    }
    close(dfd);
}

/* ASCII letters folded, as the matcher folds them. */
static int foldEqual(const char *a, const char *b, size_t n) {
    for (size_t i = 0; i < n; i++) {
        unsigned char x = (unsigned char)a[i], y = (unsigned char)b[i];
        if (x == y) continue;
        if (x >= 'A' && x <= 'Z') x = (unsigned char)(x + ('a' - 'A'));
        if (y >= 'A' && y <= 'Z') y = (unsigned char)(y + ('a' - 'A'));
        if (x != y) return 0;
    }
    return 1;
}

/* 1 when the line names dir or lies below it, ignoring letter case; dir is taken by its
 * literal name, so wildcard characters in it match only themselves. */
static int liesAtOrBelow(const char *line, size_t len, const char *dir, size_t dirLen) {
    if (len < dirLen || (len > dirLen && line[dirLen] != '/')) return 0;
    return foldEqual(line, dir, dirLen);
}

/* The first "//" in n bytes, or NULL. Tree lines are full of single slashes, which makes
 * a byte search slow; this looks at eight places at a time. */
static const char *findDoubleSlash(const char *p, size_t n) {
    const uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    const uint64_t slashes = ones * '/';
    size_t i = 0;
    for (; i + 9 <= n; i += 8) {
        uint64_t a, b;
        memcpy(&a, p + i, 8);
        memcpy(&b, p + i + 1, 8);
        /* A zero byte where both this byte and the next are '/'. */
        uint64_t v = (a ^ slashes) | (b ^ slashes);
        if (((v - ones) & ~v & highs) != 0) break;
    }
    for (; i + 1 < n; i++)
        if (p[i] == '/' && p[i + 1] == '/') return p + i;
    return NULL;
}

/* Copies the lines of in to out without dir and what lies below it. A kept line goes out
 * as it came in, but that carriage returns are dropped, runs of '/' become one and a
 * trailing '/' goes; empty lines go, and the last line gets its '\n'. Memory stays at two
 * blocks whatever the size of the file (a longer line gets room of its own). 0, or -1 when
 * reading or writing failed. */
static int streamWithout(int in, FILE *out, const dropped_lines *drop) {
    size_t cap = REWRITE_BLOCK;
    char *buf = textNewSize((int)cap);
    char *outBuf = textNewSize(REWRITE_BLOCK);
    char *tidy = NULL;
    size_t tidyCap = 0;
    size_t have = 0, outUsed = 0;
    int eof = 0, failed = 0;
    std::string text; /* isDropped's */
    while (!eof && !failed) {
        if (have == cap) { /* one line fills the block: make room for it */
            cap *= 2;
            char *bigger = textNewSize((int)cap);
            memcpy(bigger, buf, have);
            free(buf);
            buf = bigger;
        }
        ssize_t n = read(in, buf + have, cap - have);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            failed = 1;
            break;
        }
        if (n == 0) eof = 1;
        have += (size_t)n;
        size_t pos = 0;
        /* The next '\r' and the next "//" in the block, looked for once per block and again
         * only when passed: most files hold neither, and a search per line costs more than
         * the copy. */
        const char *cr = (const char *)memchr(buf, '\r', have);
        const char *twice = findDoubleSlash(buf, have);
        size_t nextCR = cr ? (size_t)(cr - buf) : have;
        size_t nextDouble = twice ? (size_t)(twice - buf) : have;
        for (;;) {
            char *nl = (char *)memchr(buf + pos, '\n', have - pos);
            if (!nl && !(eof && pos < have)) break;
            char *line = buf + pos;
            size_t len = nl ? (size_t)(nl - line) : have - pos;
            if (nextCR < pos) {
                const char *p = (const char *)memchr(line, '\r', have - pos);
                nextCR = p ? (size_t)(p - buf) : have;
            }
            if (nextDouble < pos) {
                const char *p = findDoubleSlash(line, have - pos);
                nextDouble = p ? (size_t)(p - buf) : have;
            }
            int untidy = nextCR < pos + len || nextDouble + 1 < pos + len ||
                         (len > 1 && line[len - 1] == '/');
            pos += len + (nl ? 1 : 0);
            if (untidy) {
                if (len > tidyCap) {
                    free(tidy);
                    tidyCap = len;
                    tidy = textNewSize((int)tidyCap);
                }
                size_t kept = 0;
                for (size_t i = 0; i < len; i++)
                    if (line[i] != '\r') tidy[kept++] = line[i];
                len = zub_tidypath(tidy, kept);
                line = tidy;
            }
            if (len == 0 || isDropped(line, len, drop, &text)) continue;
            if (outUsed + len + 1 > REWRITE_BLOCK) {
                if (outUsed && fwrite(outBuf, 1, outUsed, out) != outUsed) failed = 1;
                outUsed = 0;
            }
            if (len + 1 > REWRITE_BLOCK) {
                if (fwrite(line, 1, len, out) != len || putc('\n', out) == EOF) failed = 1;
            } else {
                memcpy(outBuf + outUsed, line, len);
                outBuf[outUsed + len] = '\n';
                outUsed += len + 1;
            }
        }
        memmove(buf, buf + pos, have - pos);
        have -= pos;
    }
    if (!failed && outUsed && fwrite(outBuf, 1, outUsed, out) != outUsed) failed = 1;
    free(tidy);
    free(outBuf);
    free(buf);
    return failed ? -1 : 0;
}

/* text: the caller's buffer for the line, kept from line to line so that a rewrite of a
 * million lines does not allocate a million times. */
static int isDropped(const char *line, size_t len, const dropped_lines *drop, std::string *text) {
    if (drop->dir) return liesAtOrBelow(line, len, drop->dir, drop->dirLen);
    text->assign(line, len);
    if (!drop->lines->empty() && drop->lines->count(*text)) return 1;
    if (drop->subtrees->empty()) return 0;
    /* The line itself and each of its parents. */
    for (size_t end = len; end > 0; end--) {
        if (end < len && line[end] != '/') continue;
        text->resize(end);
        if (drop->subtrees->count(*text)) return 1;
    }
    return 0;
}

int cleanTreeFile(const char *treefile, const char *dir) {
    if (!treefile || !dir) return -1;
    char *key = textNew(dir);
    size_t keyLen = zub_tidypath(key, strlen(key));
    key[keyLen] = '\0';
    dropped_lines drop = {key, keyLen, NULL, NULL, 0};
    int rc = rewriteWithout(treefile, &drop);
    free(key);
    return rc;
}

/* Appends whole lines under the tree file's lock, so that a removal running at the same
 * time cannot replace the file with a copy read before they were added. 0, or -1
 * (reported). */
static int appendLocked(const char *treefile, const char *lines, size_t len) {
    zub_lockfile lock = zub_lock(treefile);
    int failed = zub_append(treefile, lines, len) != 0;
    zub_unlock(lock);
    if (failed)
        fprintf(stderr, _("Zub: error: Write access to file %s denied.\n"),
                showname(stderr, treefile));
    return failed ? -1 : 0;
}

int editTreeFile(const char *treefile, const std::vector<std::string> &gone,
                 const std::vector<std::string> &added, int unique) {
    std::string text;
    for (const auto &line : added) text += line + "\n";
    if (gone.empty() && !unique)
        return text.empty() ? 0 : appendLocked(treefile, text.data(), text.size());
    std::unordered_set<std::string> subtrees(gone.begin(), gone.end());
    std::unordered_set<std::string> lines;
    if (unique) lines.insert(added.begin(), added.end());
    dropped_lines drop = {NULL, 0, &subtrees, &lines, 1};
    return rewriteWithout(treefile, &drop, text.data(), text.size());
}

int replaceTreeSubtree(const char *treefile, const char *root, const char *text, size_t size) {
    std::unordered_set<std::string> subtrees;
    if (root) subtrees.insert(root);
    std::unordered_set<std::string> lines;
    dropped_lines drop = {NULL, 0, &subtrees, &lines, 1};
    return rewriteWithout(treefile, &drop, text, size);
}

/* The locked rewrite of treefile without the dropped lines, textSize bytes of text (whole
 * lines) at its end. 0, or -1 (reported). */
static int rewriteWithout(const char *treefile, const dropped_lines *drop, const char *text,
                          size_t textSize) {
    int rc = -1;
    /* Held from the read to the rename: whatever another run adds meanwhile waits and
     * lands in the new file instead of the one being replaced. */
    zub_lockfile lock = zub_lock(treefile);
    /* A file that exists but cannot be read must not be replaced by an empty one. A
     * missing file is created empty. */
    int in = zub_open_read(treefile, 0);
    int missing = in < 0 && errno == ENOENT;
    if (in < 0 && !(missing && drop->missingIsEmpty))
        fprintf(stderr, _("Zub: error: Permission denied to open file %s\n"),
                showname(stderr, treefile));
    if (in >= 0 || missing) {
        zub_newfile nf;
        FILE *out = zub_newfile_open(&nf, treefile);
        if (!out) {
            fprintf(stderr, _("Zub: error: Write access to file %s denied.\n"),
                    showname(stderr, treefile));
        } else {
            /* The blocks go to write() as they are. */
            setvbuf(out, NULL, _IONBF, 0);
            int failed = in >= 0 && streamWithout(in, out, drop) != 0;
            if (!failed && textSize > 0 && fwrite(text, 1, textSize, out) != textSize) failed = 1;
            /* The commit fails too when a write failed. */
            if (failed)
                zub_newfile_abort(&nf);
            else
                failed = zub_newfile_commit(&nf) != 0;
            if (failed)
                fprintf(stderr, _("Zub: error: Write access to file %s denied.\n"),
                        showname(stderr, treefile));
            else
                rc = 0;
        }
    }
    if (in >= 0) close(in);
    zub_unlock(lock);
    return rc;
}
