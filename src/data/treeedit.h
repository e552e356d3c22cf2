/* Small edits that keep tree data files current between scans. */
#ifndef ZUB_TREEEDIT_H
#define ZUB_TREEEDIT_H

#include <string>
#include <vector>

#include "base/zubdir.h"
#include "records/nameset.h"

/* 0, or -1 when nothing was added (reported): among others, a current directory whose
 * name holds a line break. */
int addCurPathToFile(const char *treefile, int *homeFromEnv, home_spelling *home, int parents);
/* path is a 1024-byte buffer, normalised in place. Both return 0 when done, -1 when the
 * directory or its line in treefile could not be made or removed (reported). */
int makeDir(char *path, const char *treefile, int *homeFromEnv, home_spelling *home);
int deleteDir(char *path, const char *treefile, int recursive, int *homeFromEnv,
              home_spelling *home);
/* Empties dir depth first, never following a symbolic link nor leaving the tree; dir
 * itself stays, and the parent of dir becomes the current directory. */
void rmTree(const char *dir);
/* Rewrites treefile without dir and everything below it, dir taken by its literal name
 * (it names a directory that exists or was listed); every other line is kept as it is.
 * 0, or -1 when the file could not be rewritten (reported; it stays as it was). */
int cleanTreeFile(const char *treefile, const char *dir);
/* One locked change of treefile: the lines of gone and everything below them go, letter
 * case kept, and added goes to the end; unique: lines equal to one of added go too, so
 * that none is listed twice. Without gone or unique the file is only appended to.
 * 0, or -1 when the file could not be changed (reported; it stays as it was). */
int editTreeFile(const char *treefile, const std::vector<std::string> &gone,
                 const std::vector<std::string> &added, int unique);
/* One locked rewrite of treefile: the line root (may be NULL) and everything below it go,
 * and text, whole lines as a scan writes them, goes to the end; nobody sees the file with
 * the subtree gone and not yet back. 0, or -1 (reported; it stays as it was). */
int replaceTreeSubtree(const char *treefile, const char *root, const char *text, size_t size);

#endif
