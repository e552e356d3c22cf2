/* Whole-file rewrites that never leave a truncated file behind. */
#ifndef ZUB_SAFEFILE_H
#define ZUB_SAFEFILE_H

#include <stdio.h>
#include <sys/types.h>

#include "common.h"

typedef struct zub_newfile {
    FILE *fp;
    char target[DD_MAXPATH]; /* the file replaced; a symbolic link's target, not the link */
    char temp[DD_MAXPATH + 16];
} zub_newfile;

/* Opens a new file beside name for writing; NULL (errno set) when that is impossible. */
FILE *zub_newfile_open(zub_newfile *nf, const char *name);
/* Flushes, syncs and renames the new file into place: 0, or -1 with the old file untouched
 * and the new one removed. */
int zub_newfile_commit(zub_newfile *nf);
/* Drops the new file; the old one stays as it was. */
void zub_newfile_abort(zub_newfile *nf);

/* Serialises changes of file between runs: an exclusive advisory lock on the companion
 * file "file.lock" beside it (beside a symbolic link's target), which is created when
 * missing and never removed. Blocks while another run holds it. The descriptor, or -1
 * when no lock could be taken (read-only directory, a lock file not our own): the caller
 * then goes on unlocked. */
int zub_lock(const char *file);
/* Releases a lock from zub_lock; -1 is ignored. */
void zub_unlock(int fd);

/* Opens name without following a final symbolic link or blocking on a FIFO, and keeps it
 * only when it is a regular file of our own: a shared directory may hold anything that
 * others planted there. The descriptor, blocking again, or -1. */
int zub_open_own(const char *name, int flags, mode_t mode);

#endif
