/* The directory walk behind the disk scanner: one or many threads, the same lines in the
 * same order. */
#ifndef ZUB_SCANWALK_H
#define ZUB_SCANWALK_H

#include <stdint.h>
#include <stdio.h>

#include "base/zubdir.h"
#include "data/scanrecord.h"
#include "records/nameset.h"

/* Called about ten times a second from the thread that writes the file: directories written
 * so far and the last line written (a scratch buffer, valid during the call). */
typedef void (*scanwalk_progress)(void *context, long directories, const char *path);

typedef struct scanwalk_job {
    const char *start; /* directory to scan; entered once to learn its physical path */
    int offset;        /* leading characters cut from every written path */
    FILE *out;
    int *homeFromEnv;
    home_spelling *home; /* the run's spelling of the home; may be NULL */
    nameset *excludes;
    int threads;                /* 1: the walk runs in the calling thread */
    int pseudo;                 /* 1: descend into pseudo file systems (proc, sysfs, ...) too */
    scanwalk_progress progress; /* may be NULL */
    void *progressContext;
    /* Bytes per handed-over block and bytes buffered ahead of the writer before threads
     * give work back; 0 for the usual sizes (tests make them tiny). */
    long blockSize;
    long bufferLimit;
    /* The previous scan's record, whose unchanged directories are not read again, and the
     * writer of this scan's; either may be NULL. A directory changed at notBefore (wall
     * clock, ns) or later may change again within its file system's time step unseen, so
     * it is left out of the new record. */
    scanrecord *previous;
    scanrecord_writer *record;
    int64_t notBefore;
    long *reused; /* when not NULL: directories whose names came from previous */
} scanwalk_job;

/* Writes one line per directory below and including job->start, each directory before its
 * subdirectories, siblings in the order the directory lists them. Directories that cannot
 * be entered, excluded ones and names with line breaks are left out with their subtrees;
 * links are never followed; paths too long for a path buffer are reported on standard
 * output and left out. Returns the number of lines written. */
long scanwalk_run(const scanwalk_job *job);

/* Turns the physical path of a directory (a DD_MAXPATH buffer) into its tree-file line, as
 * the walk writes it: 0, or -1 when the walk leaves it out (excluded, a line break). */
int scanwalk_line(char *path, home_spelling *home, int *homeFromEnv, nameset *excludes);

/* Threads to use when nothing else is asked: the CPUs this process may run on, up to the
 * count past which more threads only add time spent waiting in the kernel. */
int scanwalk_default_threads(void);

#endif
