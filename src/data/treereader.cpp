/* The tree-file reader: blocks sized to stay in the cache, lines found with memchr, and a
 * byte-at-a-time reader for the lines that need the exact rules ('\r' dropped, NUL ends the
 * text, 1023 characters at most, the rest becoming the next line). */
#include "data/treereader.h"

#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/wfixpath.h"
#include "data/safefile.h"
#include "data/textline.h"
#include "records/Text.h"

static const size_t BLOCK_SIZE = 131072;

static void readerInit(TreeReader *r, int fd, int ownsFd, off_t from, off_t to);
static void readerFill(TreeReader *r);
static char *readerSlowLine(TreeReader *r, size_t *len);
static void addLine(void *arg, const char *path, size_t len);
static off_t lineStartFrom(int fd, off_t from);

int treeReaderOpen(TreeReader *r, const char *name, int quiet) {
    /* A FIFO, a device or a directory is refused and reported like a file that cannot be
     * read: reading one could hang or never end. */
    int fd = zub_open_read(name, quiet);
    if (fd < 0) return -1;
    readerInit(r, fd, 1, -1, -1);
    return 0;
}

void treeReaderOpenRange(TreeReader *r, int fd, off_t from, off_t to) {
    readerInit(r, fd, 0, from, to);
}

/* The first line start at or after from: from itself when a '\n' ends the byte before it.
 * The end of the file when none follows. */
static off_t lineStartFrom(int fd, off_t from) {
    if (from == 0) return 0;
    char block[16384];
    off_t at = from - 1;
    for (;;) {
        ssize_t n = pread(fd, block, sizeof block, at);
        if (n <= 0) return at;
        const char *nl = (const char *)memchr(block, '\n', (size_t)n);
        if (nl) return at + (nl - block) + 1;
        at += n;
    }
}

size_t treeRangeStarts(int fd, off_t size, size_t count, off_t *starts) {
    if (count > TREE_RANGES_MAX) count = TREE_RANGES_MAX;
    size_t n = 0;
    for (size_t i = 0; i < count; i++) {
        off_t start = lineStartFrom(fd, (off_t)((uint64_t)size * i / count));
        if (n == 0 || start > starts[n - 1]) starts[n++] = start;
    }
    return n;
}

/* from -1: read(2) from where the descriptor stands. */
static void readerInit(TreeReader *r, int fd, int ownsFd, off_t from, off_t to) {
    r->fd = fd;
    r->ownsFd = ownsFd;
    r->at = from;
    r->stop = to;
    r->onLongLine = NULL;
    r->onLongLineArg = NULL;
    r->eof = 0;
    /* 64 bytes to spare: the line scanner reads whole 64-byte chunks past the end. */
    r->buf = textNewSize(BLOCK_SIZE + 64 + 1);
    memset(r->buf + BLOCK_SIZE, 0, 64 + 1);
    r->pos = r->end = 0;
    r->nextCR = r->nextNUL = 0;
}

void treeReaderClose(TreeReader *r) {
    if (r->ownsFd) close(r->fd);
    free(r->buf);
    r->buf = NULL;
}

/* Keeps the unread bytes, moved to the front, and reads more after them. A read error
 * counts as the end of the file, as it does for a buffered stream. */
static void readerFill(TreeReader *r) {
    size_t keep = r->end - r->pos;
    if (keep > 0 && r->pos > 0) memmove(r->buf, r->buf + r->pos, keep);
    r->pos = 0;
    r->end = keep;
    while (!r->eof && r->end < BLOCK_SIZE) {
        size_t want = BLOCK_SIZE - r->end;
        if (r->stop >= 0 && (off_t)want > r->stop - r->at) want = (size_t)(r->stop - r->at);
        ssize_t n = want == 0   ? 0
                    : r->at < 0 ? read(r->fd, r->buf + r->end, want)
                                : pread(r->fd, r->buf + r->end, want, r->at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            r->eof = 1;
            break;
        }
        r->end += (size_t)n;
        if (r->at >= 0) r->at += n;
        break;
    }
    treeReaderFindSpecial(r, 1);
}

void treeReaderFindSpecial(TreeReader *r, int fresh) {
    if (fresh || r->nextCR < r->pos) {
        const char *p = (const char *)memchr(r->buf + r->pos, '\r', r->end - r->pos);
        r->nextCR = p ? (size_t)(p - r->buf) : r->end;
    }
    if (fresh || r->nextNUL < r->pos) {
        const char *p = (const char *)memchr(r->buf + r->pos, '\0', r->end - r->pos);
        r->nextNUL = p ? (size_t)(p - r->buf) : r->end;
    }
}

char *treeReaderNext(TreeReader *r, size_t *len) {
    for (;;) {
        size_t avail = r->end - r->pos;
        if (avail == 0) {
            if (r->eof) return NULL;
            readerFill(r);
            continue;
        }
        char *p = r->buf + r->pos;
        size_t look = avail < TREE_LINE_MAX ? avail : TREE_LINE_MAX;
        char *nl = (char *)memchr(p, '\n', look);
        if (nl) {
            size_t d = (size_t)(nl - p);
            size_t at = r->pos + d;
            if (r->nextNUL > at) {
                if (r->nextCR > at) {
                    *nl = '\0';
                    r->pos = at + 1;
                    *len = d;
                    return p;
                }
                if (r->nextCR == at - 1 && d > 0) { /* CR LF ending, no other CR */
                    p[d - 1] = '\0';
                    r->pos = at + 1;
                    treeReaderFindSpecial(r, 0);
                    *len = d - 1;
                    return p;
                }
            }
        } else if (avail < TREE_LINE_MAX) {
            if (!r->eof) {
                readerFill(r);
                continue;
            }
            if (r->nextNUL >= r->end && r->nextCR >= r->end) { /* last line, no '\n' */
                p[avail] = '\0';
                r->pos = r->end;
                *len = avail;
                return p;
            }
        }
        return readerSlowLine(r, len);
    }
}

/* The exact rules, one byte at a time: '\r' dropped, the line ends at '\n', at the end
 * of the file, or after 1023 characters (reported; the rest becomes the next line). */
static char *readerSlowLine(TreeReader *r, size_t *len) {
    size_t n = 0;
    for (;;) {
        if (r->pos == r->end) {
            if (r->eof) break;
            readerFill(r);
            continue;
        }
        char c = r->buf[r->pos++];
        if (c == '\n') break;
        if (c == '\r') continue;
        r->line[n++] = c;
        if (n == TREE_LINE_MAX) {
            if (r->onLongLine)
                r->onLongLine(r->onLongLineArg);
            else
                report_long_line((int)TREE_LINE_MAX);
            break;
        }
    }
    r->line[n] = '\0';
    if (r->pos < r->end) treeReaderFindSpecial(r, 0);
    *len = strlen(r->line); /* a NUL byte ends the line's text */
    return r->line;
}

size_t treePrefixLen(const char *treefile) {
    const char *slash = strrchr(treefile, '/');
    return slash ? (size_t)(slash - treefile) + 1 : 0;
}

void treeReportTooLong(const char *prefix, size_t prefixLen, const char *line) {
    fprintf(stderr, _("Zub: error: path too long (> %d), skipped: %.*s%s\n"), (int)TREE_LINE_MAX,
            (int)prefixLen, prefix, line);
}

const char *treeFullPath(char *buffer, const char *prefix, size_t prefixLen, const char *line,
                         size_t len, int relative) {
    if (!relative) return line;
    if (prefixLen + len > TREE_LINE_MAX) {
        treeReportTooLong(prefix, prefixLen, line);
        return NULL;
    }
    memcpy(buffer, prefix, prefixLen);
    memcpy(buffer + prefixLen, line, len + 1);
    return buffer;
}

int treeEachLine(const char *filename, int relative, int quiet, int quietRefusal, treeLineFn take,
                 void *arg) {
    TreeReader r;
    if (filename == NULL || treeReaderOpen(&r, filename, quietRefusal) != 0) {
        if (!quiet)
            fprintf(stderr, _("Zub: error: Permission denied to open file %s\n"),
                    filename ? filename : "");
        return -1;
    }
    size_t prefixLen = relative ? treePrefixLen(filename) : 0;
    char full[DD_MAXPATH];
    char *line;
    size_t len;
    while ((line = treeReaderNext(&r, &len)) != NULL) {
        if (len == 0) continue;
        const char *path = treeFullPath(full, filename, prefixLen, line, len, relative);
        if (path == NULL) continue;
        take(arg, path, relative ? prefixLen + len : len);
    }
    treeReaderClose(&r);
    return 0;
}

static void addLine(void *arg, const char *path, size_t len) {
    (void)len;
    nameset *set = (nameset *)arg;
    char buffer[DD_MAXPATH];
    textCopy(buffer, path, sizeof buffer);
    /* A name read from a file keeps its backslashes: only '/' separates here. */
    zub_fixpath_names(buffer, DD_MAXPATH);
    if (set != NULL) addToNamesetArray(textNew(buffer), set);
}

/* The refusal of a file that is not regular is said even when quiet. */
void read_treefile(const char *filename, nameset *set, int quiet) {
    treeEachLine(filename, 0, quiet, 0, addLine, set);
}
