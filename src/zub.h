/* The driver: start-up, the change-directory road with its endings, and the go script. */
#ifndef ZUB_ZUB_H
#define ZUB_ZUB_H

#include "ZubStack.h"
#include "common.h"
#include "nameset.h"

/* The run state: one set of values for the whole run, owned by zub_main. */
typedef struct zub_run {
    char localeDir[DD_MAXPATH];
    char homeDir[DD_MAXPATH];
    char treeFile[DD_MAXPATH];
    char extraFile[DD_MAXPATH];
    char goFile[DD_MAXPATH];
    char banFile[DD_MAXPATH];
    char aliasFile[DD_MAXPATH];
    char stackFile[DD_MAXPATH];
    char scanDir[DD_MAXPATH];
    char usersHome[DD_MAXPATH];
    char dirArg[DD_MAXPATH];
    char bestMatch[DD_MAXPATH];
    char stackResult[DD_MAXPATH];

    nameset *perfectList;
    nameset *wildList;
    nameset *extraFiles;
    nameset *banList;
    nameset *relativeFiles;
    nameset *excludeList;
    nameset *filterList;
    ZubStack *stack;

    int homeFromEnv;
    int changedDrive;
    char driveSpec[3];
    int useGoScript;
    int ignoreCase;
    int keepPaths;
    int graphicsFlags;
    int justGo;
    int wildOnly;
    int directCd;
    int quiet;
    int stdoutFlags;
    int useNumbers;
    int useDefaultTree;
    int verbose;
    int actionTaken;
    int stackLoaded;
    int stackChosen;
    /* 1 after +S made treeFile a relative tree file: it is then searched as one. */
    int treeFileRelative;
} zub_run;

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
/* dest (DD_MAXPATH bytes) = a followed by b; -1, dest untouched, when that does not fit. */
int joinText(char *dest, const char *a, const char *b);

#endif
