/* Thin file-system wrappers and small path tests. */
#ifndef ZUB_ZUBDIR_H
#define ZUB_ZUBDIR_H

#include <sys/types.h>

#include "core/common.h"

/* 1 when path names an existing directory (through symbolic links), 0 otherwise. */
int zub_is_directory(const char *path);
int zub_chdir(const char *path);
int zub_rmdir(const char *path);
int zub_mkdir(const char *path, mode_t mode);
/* Creates the missing directory that holds file (one level), saying so on stderr, or
 * that it could not. Nothing for a file without a '/' or in the root. */
void zub_make_file_dir(const char *file);
/* How the run spells paths below the home: HOME as given in place of the physical path it
 * stands for, where the two differ. Off until home_spelling_set gives HOME; then decided on
 * the first rewrite and kept for the run. The driver owns one for the run. */
typedef struct home_spelling {
    int state;                    /* 0 off, 1 undecided, 2 on */
    char home[DD_MAXPATH];        /* the HOME value */
    char real[DD_MAXPATH];        /* the physical path of the home directory */
    char pattern[DD_MAXPATH + 1]; /* real followed by "*" */
    int homeLength;
    int realLength;
} home_spelling;

/* HOME's value for the rewrite (NULL: no rewrite), forgetting any decision made before. */
void home_spelling_set(home_spelling *h, const char *home);
/* The current directory, with the home prefix spelt as h says (h NULL: as the system
 * gives it); NULL on failure. */
char *zub_getcwd(char *buffer, int size, home_spelling *h);
/* Rewrites the real-path prefix of the home directory into the HOME spelling; h NULL or off:
 * path as it is. */
char *replace_volume_path_HOME(char *path, int size, home_spelling *h);
/* With *homeFromEnv 0, drops everything before the first '/' (the drive). */
void rmDriveLetter(char *path, int *homeFromEnv);
/* 1 for ".", "..", and names beginning "./" or "../". */
int SpecialDir(const char *name);

#endif
