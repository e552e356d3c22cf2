/* The one way every data file is opened: reads that never hang on a FIFO or a device,
 * writes that never go through a link or into a file someone else planted in a shared
 * directory, whole-file rewrites that never leave a truncated file behind, and appends
 * that never leave half a line. */
#ifndef ZUB_SAFEFILE_H
#define ZUB_SAFEFILE_H

#include <stdio.h>
#include <sys/types.h>

#include "core/common.h"

typedef struct zub_newfile {
    FILE *fp;
    char target[DD_MAXPATH]; /* the file replaced; an own symbolic link's target */
    char temp[DD_MAXPATH + 16];
} zub_newfile;

/* Opens a new file beside name for writing; NULL (errno set) when that is impossible, or
 * refused with a message when name is not a file we may replace (see zub_open_write). */
FILE *zub_newfile_open(zub_newfile *nf, const char *name);
/* As zub_newfile_open, and the new file starts with name's present content (none when name
 * is missing) up to its last line break, a partial line after it cut off and reported: an
 * addition that replaces name only once it is whole, so that a run killed
 * half-way leaves name as it was. NULL (errno set) when it cannot be made (refusals
 * reported, as there), or name is there but cannot be read (not reported). */
FILE *zub_newfile_open_copy(zub_newfile *nf, const char *name);
/* Flushes, syncs and renames the new file into place: 0, or -1 with the old file untouched
 * and the new one removed. */
int zub_newfile_commit(zub_newfile *nf);
/* As zub_newfile_commit, but not synced first: for a cache whose reader detects a torn
 * file (a checksum), where waiting for the disk would only slow the writer. */
int zub_newfile_commit_unsynced(zub_newfile *nf);
/* Drops the new file; the old one stays as it was. */
void zub_newfile_abort(zub_newfile *nf);

/* A lock from zub_lock: fd -1 when none was taken. */
typedef struct zub_lockfile {
    int fd;
    char name[DD_MAXPATH + 8];
} zub_lockfile;

/* Serialises changes of file between runs: an exclusive advisory lock on the companion
 * file "file.lock" beside it (beside an own symbolic link's target), made when missing and
 * removed again by zub_unlock, so that nothing stays beside file. Blocks while another run
 * holds it. Once it is held, the temporary files that killed runs left beside file are
 * removed. fd is -1 when no lock could be taken (read-only directory, a lock file not our
 * own): the caller then goes on unlocked. */
zub_lockfile zub_lock(const char *file);
/* Releases a lock from zub_lock and removes its file; one not taken is ignored. */
void zub_unlock(zub_lockfile lock);
/* Removes what killed rewrites left beside file, as zub_lock does for its own file: for a
 * file that another file's lock covers, called while that lock is held. */
void zub_remove_leftovers(const char *file);

/* Opens name without following a final symbolic link or blocking on a FIFO, and keeps it
 * only when it is a regular file of our own: a shared directory may hold anything that
 * others planted there. The descriptor, blocking again, or -1. */
int zub_open_own(const char *name, int flags, mode_t mode);

/* Opens a data file for reading. A FIFO, device, directory or socket is refused with a
 * message (none when quiet) instead of being read; errno is then EINVAL. The descriptor,
 * blocking again, or -1 (errno ENOENT for a missing file). */
int zub_open_read(const char *name, int quiet);
/* The same as a stream; NULL on failure. */
FILE *zub_fopen_read(const char *name, int quiet);

/* Opens for reading a file that is rewritten whole (zub_newfile_open), under the rules of
 * that rewrite: a symbolic link followed only where the rewrite would follow it, and what
 * it reaches a regular file that the rewrite may replace. What is read is then what the
 * rewrite replaces. The descriptor, or -1: errno ENOENT when nothing is there, any other
 * failure reported. */
int zub_open_read_rewritten(const char *name);

/* Opens name for writing from its start, truncated. In a shared (sticky or world-writable)
 * directory a symbolic link is followed only when it is ours or the directory owner's,
 * and an existing file must be ours with no other link; a new one is made 0600 there.
 * Anything but a regular file is refused. Refusals are reported here; NULL then, and on
 * any other failure (errno set), which the caller reports. */
FILE *zub_fopen_write(const char *name);

typedef struct zub_appendfile {
    FILE *fp;
    off_t start; /* the length before this append */
} zub_appendfile;

/* Opens name for appending, under the rules of zub_fopen_write; NULL as there. Until the
 * close, the file itself is locked against other additions, and what follows its last line
 * break (half a line that a killed run wrote) is cut off first, reported. */
FILE *zub_append_open(zub_appendfile *af, const char *name);
/* Closes the file. When anything failed to reach it (a full disk, the file-size limit),
 * what was appended is cut off again, so that no half line stays, and that is reported:
 * -1. Otherwise 0. */
int zub_append_close(zub_appendfile *af, const char *name);
/* Appends len bytes in one piece: 0, or -1 with the file as it was (reported when the
 * data got in part of the way; a file that would not open is the caller's to report). */
int zub_append(const char *name, const char *data, size_t len);

/* Opens base for writing, truncated, in a directory of this user's own below tmpdir
 * (made 0700 when missing, refused when it is not ours or open to others). The name of
 * the file opened goes to name. NULL when that is impossible. */
FILE *zub_open_private_temp(const char *tmpdir, const char *base, char *name, size_t size);
/* dir opened as a directory, without following a link, when it is the user's own and open
 * to nobody else: its descriptor, or -1. */
int zub_open_private_dir(const char *dir);
/* Writes all len bytes of data to fd, again after an interrupted or short write: 0, or -1
 * (errno set). */
int zub_write_all(int fd, const char *data, size_t len);

/* 1 when something other than a directory exists at path (looked at, never opened). */
int zub_exists_nondir(const char *path);

/* 1 when path holds a line break, reported as not storable in file: each line of file
 * holds one path. 0 otherwise. */
int zub_refuse_line_break(const char *path, const char *file);

#endif
