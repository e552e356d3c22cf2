/* Tree data files read line by line: a block reader that the search scans in place, and
 * reading a whole tree file into a list. */
#ifndef ZUB_TREEREADER_H
#define ZUB_TREEREADER_H

#include <stddef.h>
#include <sys/types.h>

#include "core/common.h"
#include "records/nameset.h"

/* The longest line a tree file holds; a longer one is reported and split. */
static const size_t TREE_LINE_MAX = DD_MAXPATH - 1;

/* An open tree file and its current block. The search reads buf between pos and end
 * directly; nextCR and nextNUL mark where the byte-at-a-time rules take over. */
typedef struct TreeReader {
    int fd;
    int eof;
    int ownsFd;     /* 0 for a range of a file another reader opened */
    off_t at, stop; /* a range: the next offset to read, and where the range ends (-1: the
                     * end of the file) */
    /* Called for a line cut at TREE_LINE_MAX, in place of the report; NULL to report. */
    void (*onLongLine)(void *arg);
    void *onLongLineArg;
    char *buf;      /* BLOCK_SIZE bytes, a NUL after the last byte, 64 to spare */
    size_t pos;     /* next unread byte */
    size_t end;     /* bytes held */
    size_t nextCR;  /* index of the first '\r' at or after pos, end when none */
    size_t nextNUL; /* the same for NUL bytes */
    char line[DD_MAXPATH];
} TreeReader;

/* 0, or -1 (errno set) when the file cannot be opened or is not a regular file (said on
 * stderr unless quiet). */
int treeReaderOpen(TreeReader *r, const char *name, int quiet);
/* The lines starting in [from, to) of the file open on fd, which stays the caller's; to -1
 * reads to the end of the file. from must be a line start. */
void treeReaderOpenRange(TreeReader *r, int fd, off_t from, off_t to);
/* The most ranges a file is cut into for the searches' threads. */
#define TREE_RANGES_MAX 64
/* Fills starts with the line starts that cut the file open on fd, of size bytes, into
 * count ranges of about the same size (at most TREE_RANGES_MAX; fewer when lines are long);
 * returns their number. The first is 0; each range ends where the next begins. */
size_t treeRangeStarts(int fd, off_t size, size_t count, off_t *starts);
void treeReaderClose(TreeReader *r);
/* Moves nextCR and nextNUL up to the first such byte at or after pos; fresh after the
 * buffer was refilled, otherwise only when pos went past them. */
void treeReaderFindSpecial(TreeReader *r, int fresh);
/* The next line, NUL-terminated, in a buffer the caller may modify up to len; NULL at the
 * end of the file. Empty lines are returned too. Reads more of the file as needed. */
char *treeReaderNext(TreeReader *r, size_t *len);
/* The bytes of treefile up to its last '/' included, which prefix each line of a relative
 * tree file; 0 when it has none. */
size_t treePrefixLen(const char *treefile);
/* Says that the first prefixLen bytes of prefix and line make a path too long, skipped. */
void treeReportTooLong(const char *prefix, size_t prefixLen, const char *line);
/* line itself, or with relative the first prefixLen bytes of prefix and the line in buffer
 * (DD_MAXPATH bytes); NULL, reported, when that would not fit in a path. */
const char *treeFullPath(char *buffer, const char *prefix, size_t prefixLen, const char *line,
                         size_t len, int relative);

/* Receives each path of treeEachLine and its length. */
typedef void (*treeLineFn)(void *arg, const char *path, size_t len);
/* Hands take every non-empty line of a tree file, through treeFullPath (so a relative line
 * too long with its prefix is reported and skipped). A file that cannot be opened is said
 * on stderr unless quiet, one refused as not regular unless quietRefusal; -1 then. */
int treeEachLine(const char *filename, int relative, int quiet, int quietRefusal, treeLineFn take,
                 void *arg);

/* Appends one owned, normalised copy per non-empty line (only
 * '/' separates: a backslash stays a name character). An unopenable file is reported
 * unless quiet, and adds nothing. */
void read_treefile(const char *filename, nameset *set, int quiet);

#endif
