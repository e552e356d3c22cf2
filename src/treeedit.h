/* Small edits that keep tree data files current between scans. */
#ifndef ZUB_TREEEDIT_H
#define ZUB_TREEEDIT_H

#include "nameset.h"

void addCurPathToFile(const char *treefile, int *homeFromEnv, int parents);
/* path is a 1024-byte buffer, normalised in place. */
void makeDir(char *path, const char *treefile, int *homeFromEnv);
void deleteDir(char *path, const char *treefile, int recursive, int *homeFromEnv);
/* Empties dir depth first, never following a symbolic link; dir itself stays. */
void rmTree(const char *dir);
/* Rewrites treefile without dir and everything below it. */
void cleanTreeFile(const char *treefile, const char *dir);
void rmDirFromList(const char *dir, nameset *set);
/* Replaces file by set, one entry per line; the old file stays whole on failure. */
void writeList(const char *file, nameset *set);

#endif
