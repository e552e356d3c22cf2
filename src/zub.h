/* The driver: start-up, the change-directory road with its endings, and the go script. */
#ifndef ZUB_ZUB_H
#define ZUB_ZUB_H

#include "ZubStack.h"
#include "nameset.h"

int zub_main(int argc, char **argv);

/* Rewrites path (a DD_MAXPATH buffer) into its quoted go-script form. */
void quoteString(char *path);
void writeGoFile(const char *goFile, int *changedDrive, const char *driveSpec,
                 const char *quotedPath, int useGoScript);
/* Writes the go script of one newline; exits with status 0 when it cannot be written. */
void empty_zubgo(const char *goFile, int useGoScript);
int zub_exit(nameset *perfectList, nameset *wildList, nameset *extraFiles, nameset *banList,
             nameset *relativeFiles, ZubStack *stack, nameset *excludeList);
/* The 1-based index of the entry after the current directory in the sorted list, else 1. */
int pickDir(nameset *list, int *homeFromEnv);
void addListToNameset(nameset *set, const char *list);
void addListToNamesetFilter(nameset *set, const char *list);

#endif
