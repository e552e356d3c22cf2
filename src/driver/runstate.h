/* The run state: one record of every setting, file name and list of one run, filled from
 * the environment and the options and read by the road. The driver owns it; the modules
 * below it take only the fields they need. */
#ifndef ZUB_RUNSTATE_H
#define ZUB_RUNSTATE_H

#include "base/zubdir.h"
#include "core/common.h"
#include "data/dupindex.h"
#include "data/scanner.h"
#include "data/visits.h"
#include "driver/env.h"
#include "records/ZubStack.h"
#include "records/dirnode.h"
#include "records/nameset.h"

/* How a run ends; zub_main turns it into the exit status, in one place. */
enum zub_ending {
    ZUB_END_CHANGED,   /* the go script enters the directory chosen */
    ZUB_END_DONE,      /* what was asked is done and asked for no change of directory */
    ZUB_END_UNCHANGED, /* the run ends without the change it was asked for */
    ZUB_END_BADARG,    /* an unknown option or a bad argument: the help was printed */
    ZUB_END_TOOLONG    /* a variable or value that cannot be used: nothing more is written */
};

typedef struct zub_run {
    char localeDir[DD_MAXPATH];
    char homeDir[DD_MAXPATH];
    /* Where the data files lie: ZUBHOME, the user's data directory, or the home. */
    char dataDir[DD_MAXPATH];
    char treeFile[DD_MAXPATH];
    char extraFile[DD_MAXPATH];
    char goFile[DD_MAXPATH];
    char banFile[DD_MAXPATH];
    char aliasFile[DD_MAXPATH];
    char stackFile[DD_MAXPATH];
    char visitsFile[DD_MAXPATH];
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
    /* The duplicate indexes of perfectList and wildList, for every search of the run. */
    DupIndex *perfectIndex;
    DupIndex *wildIndex;
    /* The browser's tree, kept until the run ends: the browser may still point into it. */
    dirnode *browserTree;

    int homeFromEnv;
    int threads;        /* ZUBTHREADS: the most threads any part uses; 0: the processors given */
    home_spelling home; /* how paths below the home are spelt */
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
    /* 1 once an edit that the command line asked for failed: the run then ends with status 1,
     * whatever else it did. */
    int actionFailed;
    int stackLoaded;
    int stackChosen;
    /* 1 after +S made treeFile a relative tree file: it is then searched as one. */
    int treeFileRelative;
    /* 1 with ZUBORDER=frecent: the choosers rank by visits, and visited directories are
     * searched too. visits is read once, when the road first needs it. */
    int rankByUse;
    int visitsLoaded;
    /* 1 when ranking never decides and the chooser always opens: ZUBASK=always, or -p for
     * one run. */
    int alwaysAsk;
    zub_visits visits;
    /* 1 once the run names excludes of its own (ZUBEXCLUDE, -xf): the exclude file of the
     * settings is then left alone. */
    int excludeGiven;
    /* The exclude file's patterns, read at the first scan without excludeGiven. */
    nameset *fileExcludes;
    int fileExcludesRead;
    /* What the last scan left out: the run's excludes and those of the exclude file. */
    nameset *scanList;
    /* What the shell integration asked for besides the go script (ZUB_GO_RAW). */
    int goRaw;
    /* The user's cache directory ($XDG_CACHE_HOME or ~/.cache), "" without a home: the
     * scan record and the watcher's status lie in zub below it. */
    char cacheDir[DD_MAXPATH];
    /* What every scan of the run takes from the settings. */
    scan_settings scan;
    zub_settings settings;
} zub_run;

/* Frees every list, index and tree of the run (each may be NULL) and leaves NULL behind. */
void releaseRun(zub_run *r);
/* The patterns a scan leaves out now: the run's excludes (ZUBEXCLUDE, -x, -xf), and
 * unless ZUBEXCLUDE or -xf was given, those of the settings' exclude file. Owned by the
 * run; the next call replaces it. */
nameset *scanExcludes(zub_run *r);
/* The exclude file the next scan reads, or NULL: as scanExcludes decides. */
const char *scanExcludeFile(const zub_run *r, char *out);
/* Appends each ';'-separated piece of list (NULL: none), made a path; the filter form
 * wraps each piece in '*'. Empty pieces and pieces too long for a path are skipped. */
void addListToNameset(nameset *set, const char *list);
void addListToNamesetFilter(nameset *set, const char *list);
/* dest (DD_MAXPATH bytes) = a followed by b; -1, dest untouched, when that does not fit. */
int joinText(char *dest, const char *a, const char *b);

#endif
