/* Whole-file rewrites that never leave a truncated file behind. */
#ifndef ZUB_SAFEFILE_H
#define ZUB_SAFEFILE_H

#include <stdio.h>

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

#endif
