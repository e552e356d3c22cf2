/* The disk scanner: builds tree data files by walking a directory tree. */
#ifndef ZUB_SCANNER_H
#define ZUB_SCANNER_H

#include <stdio.h>

#include "base/zubdir.h"
#include "records/nameset.h"

/* What a scan takes from the settings; the driver fills it. */
typedef struct scan_settings {
    int threads; /* 0: one per processor this process may use, else at most 256 */
    int pseudo;  /* 1: pseudo file systems are entered too, not only listed */
    /* Where a tree file that cannot be written in its place goes instead, tried in order
     * (TEMP, TMP, TMPDIR); NULL ones are skipped. */
    const char *tempDirs[3];
    /* Where the scan record goes, so that the next scan reads only what changed (the
     * user's cache directory for zub); NULL or "": every scan reads everything. */
    const char *recordDir;
    /* The run's spelling of the home, for the lines written (NULL: paths as the system gives
     * them). */
    home_spelling *home;
} scan_settings;

/* Scans path into treefile (both 1024-byte buffers, normalised in place). treefile may be
 * replaced by the name of the file actually written (the temporary-directory fallback).
 * 0, or -1 when the scan could not be written anywhere (reported). */
int scanDisk(char *path, char *treefile, int relative, int append, int *homeFromEnv,
             nameset *excludes, const scan_settings *settings);
/* A scan of path, as an addition to treefile would make it (its record used and renewed),
 * written to out instead of the tree file, for a caller that puts it in place itself.
 * 0, or -1 when path is no directory or out failed (reported). */
int scanSubtree(char *path, const char *treefile, FILE *out, int *homeFromEnv, nameset *excludes,
                const scan_settings *settings);
/* Depth first from dir, with the settings' threads; pseudo file systems are listed but not
 * entered unless the settings say so. The current directory is the same on return as on
 * entry. */
void finddirs(const char *dir, int *offset, FILE *out, int *homeFromEnv, nameset *excludes,
              const scan_settings *settings);

#endif
