/* What a disk scan remembers for the next one: for every directory it read, its device,
 * inode, change and modification times and the subdirectory names it listed. A later scan
 * that finds a directory with the same four values takes its names from here instead of
 * reading it again. The record is a cache: anything wrong with it means a full scan. */
#ifndef ZUB_SCANRECORD_H
#define ZUB_SCANRECORD_H

#include <stddef.h>
#include <stdint.h>
#include <sys/stat.h>
#include <time.h>

#include <string>

#include "records/nameset.h"

typedef struct scanrecord scanrecord;
typedef struct scanrecord_writer scanrecord_writer;

/* A time as the record keeps it: nanoseconds since the epoch. */
inline int64_t scanrecord_nanoseconds(const struct timespec &t) {
    return (int64_t)t.tv_sec * 1000000000 + t.tv_nsec;
}

/* The record of the scans into treefile, in the directory zub below cache, the user's
 * cache directory: its name goes to record (size bytes), and the zub directory is made
 * (private) when missing. -1 when cache is no directory, the zub directory is not a
 * private one of our own, or the name would not fit: the scan then keeps no record. */
int scanrecord_path(const char *cache, const char *treefile, char *record, size_t size);

/* A digest of everything besides the directories themselves that decides what a scan
 * lists: the excludes, whether pseudo file systems are entered, and who scans (user,
 * groups, whether permissions bind). A record made under another digest is not used. */
uint64_t scanrecord_settings(const nameset *excludes, int pseudo);

/* The record at path when it is a regular file of our own, whole (its checksum holds),
 * made under the digest settings and not in the future of now (wall clock, ns). NULL
 * otherwise, silently: a missing or unusable record only means a full scan. */
scanrecord *scanrecord_load(const char *path, uint64_t settings, int64_t now);
void scanrecord_free(scanrecord *r);

/* The subdirectory names (each ending in a NUL) recorded for the directory st describes,
 * when its device, inode and both times are those recorded: 1 with *names and *length
 * set (valid while r lives), else 0. Either way the entry counts as seen (see
 * scanrecord_keep_unseen). *hint: a caller's own place in the record, 0 at first, which
 * makes lookups in the order of the last scan cheap. Safe to call from several threads
 * at once, each with its own hint. */
int scanrecord_unchanged(scanrecord *r, const struct stat *st, const char **names, size_t *length,
                         size_t *hint);

/* Adds one directory's entry to buffer, for scanrecord_write. */
void scanrecord_encode(std::string *buffer, const struct stat *st, const char *names,
                       size_t length);

/* Starts a new record beside the old one at path, private; NULL when it cannot be made
 * (the scan then goes on without one). begun is the wall-clock time the scan began. */
scanrecord_writer *scanrecord_create(const char *path, uint64_t settings, int64_t begun);
/* Appends encoded entries; safe to call from several threads at once. */
void scanrecord_write(scanrecord_writer *w, const std::string &entries);
/* Copies the entries of old that no lookup saw, so that a scan adding one subtree to a
 * tree file keeps what the record knew about the rest. */
void scanrecord_keep_unseen(scanrecord_writer *w, const scanrecord *old);
/* Renames the whole record into place (0), or drops it (-1); frees w either way. */
int scanrecord_commit(scanrecord_writer *w);
void scanrecord_abort(scanrecord_writer *w);

/* Entries in r, for tests and benchmarks. */
long scanrecord_count(const scanrecord *r);

#endif
