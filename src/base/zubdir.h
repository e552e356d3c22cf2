/* Thin file-system wrappers and small path tests. */
#ifndef ZUB_ZUBDIR_H
#define ZUB_ZUBDIR_H

#include <sys/types.h>

/* 1 when path names an existing directory (through symbolic links), 0 otherwise. */
int zub_is_directory(const char *path);
int zub_chdir(const char *path);
int zub_rmdir(const char *path);
int zub_mkdir(const char *path, mode_t mode);
/* Creates the missing directory that holds file (one level), saying so on stderr, or
 * that it could not. Nothing for a file without a '/' or in the root. */
void zub_make_file_dir(const char *file);
/* The current directory, with the home prefix in the spelling of HOME (as given to
 * replace_volume_path_HOME_reset); NULL on failure. */
char *zub_getcwd(char *buffer, int size);
/* Rewrites the real-path prefix of the home directory into the HOME spelling. Decides on
 * its first call whether the rewrite is on, and keeps that decision for the run. */
char *replace_volume_path_HOME(char *path, int size);
/* HOME's value for the rewrite (NULL: no rewrite), and forgets any decision above: the next
 * call decides again. The driver gives it at start-up. */
void replace_volume_path_HOME_reset(const char *home);
/* With *homeFromEnv 0, drops everything before the first '/' (the drive). */
void rmDriveLetter(char *path, int *homeFromEnv);
/* 1 for ".", "..", and names beginning "./" or "../". */
int SpecialDir(const char *name);

#endif
