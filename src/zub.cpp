/* The driver: start-up from the environment, the change-directory road and its four
 * endings (change, direct, stack, abort), and the go script the shell runs afterwards. */
#include "zub.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "Text.h"
#include "alias.h"
#include "direnum.h"
#include "display.h"
#include "graphics.h"
#include "listorder.h"
#include "options.h"
#include "scanner.h"
#include "stack.h"
#include "treedraw.h"
#include "treeedit.h"
#include "treemodel.h"
#include "treesearch.h"
#include "wfixpath.h"
#include "zub_config.h"
#include "zubdir.h"

// Takes one run from the environment and arguments to a chosen directory and leaves the change as
// a go script, because a process cannot change the directory of the shell that started it.
// zub_main has startUp fill one shared zub_run, then road gathers matches into perfectList and
// wildList, and chooseFrom narrows them to bestMatch. Each ending writes or empties the go script
// and then calls releaseRun, so the lists and the stack are gone once an ending returns. Callers
// therefore return the ending's status at once.
static int startUp(zub_run *r);
static int road(zub_run *r, int fromStep3);
static int chooseFrom(zub_run *r, nameset *list, int isPerfect);
static int changeEnding(zub_run *r);
static int directEnding(zub_run *r);
static int stackEnding(zub_run *r);
static int abortEnding(zub_run *r);
static int finishChange(zub_run *r, char *copy);
static void printArrow(zub_run *r);
static int fileReadable(const char *name);

// Tests by opening, so a missing file and one without read permission both give 0. For the default
// tree file that answer makes road scan the disk.
static int fileReadable(const char *name) {
    FILE *f = fopen(name, "r");
    if (!f) return 0;
    fclose(f);
    return 1;
}

/* Module state, so that everything the run holds stays reachable until it ends: the
 * browser's tree is never released, and empty_zubgo may end the run from inside. */
static zub_run run;
static dirnode *browserTree;

// The pointers are set to NULL after freeing so that the static record holds no dangling ones.
// filterList is freed here because zub_exit does not take it; road may already have released it
// and left NULL.
static void releaseRun(zub_run *r) {
    zub_exit(r->perfectList, r->wildList, r->extraFiles, r->banList, r->relativeFiles, r->stack,
             r->excludeList);
    freeNameset(r->filterList, 1);
    r->perfectList = r->wildList = r->extraFiles = r->banList = NULL;
    r->relativeFiles = r->excludeList = r->filterList = NULL;
    r->stack = NULL;
}

int zub_main(int argc, char **argv) {
    zub_run *r = &run;
    // Zeroing drops the record's pointers without freeing them, so an earlier run must have gone
    // through releaseRun first.
    memset(r, 0, sizeof *r);
    /* Only a second run in the same process (the fuzzer's) finds a tree of the first. */
    if (browserTree) {
        freeDirnode(browserTree, 1);
        browserTree = NULL;
    }
    // A negative status means the run goes on; 0 or more is the exit status and skips the
    // arguments altogether.
    int status = startUp(r);
    if (status < 0) {
        if (argc > 1) {
            switch (zub_parse_args(r, argc, argv)) {
                case ZUB_ARGS_ROAD:
                    status = road(r, 0);
                    break;
                case ZUB_ARGS_ABORT:
                    status = abortEnding(r);
                    break;
                case ZUB_ARGS_EXIT1:
                    releaseRun(r);
                    status = 1;
                    break;
            }
        } else {
            // Without arguments the stack is read here, and road is told to skip its first part,
            // which would otherwise report the lists and read the stack.
            stack_read(r->stack, r->stackFile);
            status = road(r, 1);
        }
    }
    return status;
}

/* Returns -1 when the run goes on, or the exit status that ends it. */
static int startUp(zub_run *r) {
    const char *value = getenv("ZUBLOCALEDIR");
    if (value && strlen(value) <= DD_MAXPATH - 1) {
        textCopy(r->localeDir, value, sizeof r->localeDir);
        zub_fixpath(r->localeDir, DD_MAXPATH);
    } else {
        if (value)
            fputs(_("Zub: error: Value of environment variable ZUBLOCALEDIR is too long.\n"),
                  stderr);
        textCopy(r->localeDir, ZUB_LOCALEDIR_DEFAULT, sizeof r->localeDir);
    }
    setlocale(LC_ALL, "");
    // localeDir has to be settled before this call, which hands it to gettext as the place of the
    // catalogues.
    bindtextdomain("zub", r->localeDir);
    textdomain("zub");

    // The record was zeroed, so these are the switches that start on; the others start off until
    // the arguments change them.
    r->useGoScript = 1;
    r->ignoreCase = 1;
    r->useDefaultTree = 1;

    const char *home = getenv("ZUBHOME");
    // ZUBHOME wins over HOME, which counts when ZUBHOME is not set at all.
    if (!home) home = getenv("HOME");
    const char *stackEnv = getenv("ZUBSTACKFILE");
    if (home) {
        // The limit leaves room for the file names joined below, whose results are not checked:
        // the longest, "/treedata.zub", has 13 characters, so 1004 + 13 = 1017 plus the final NUL.
        if (strlen(home) > 1004) {
            fputs(_("Zub: error: Value of environment variable HOME or ZUBHOME is too long.\n"),
                  stderr);
            return 1;
        }
        r->homeFromEnv = 1;
        textCopy(r->homeDir, home, sizeof r->homeDir);
        zub_fixpath(r->homeDir, DD_MAXPATH);
        joinText(r->treeFile, r->homeDir, "/treedata.zub");
        joinText(r->extraFile, r->homeDir, "/extra.zub");
        joinText(r->goFile, r->homeDir, "/zubgo.cmd");
        joinText(r->banFile, r->homeDir, "/ban.zub");
        joinText(r->aliasFile, r->homeDir, "/alias.zub");
        // ZUBSTACKFILE replaces the whole path, not just the directory, and is used without the
        // normalisation the home directory gets.
        if (stackEnv)
            textCopy(r->stackFile, stackEnv, sizeof r->stackFile);
        else
            joinText(r->stackFile, r->homeDir, "/stack.zub");
    } else {
        /* Without a home the files lie in the root of the current drive; this system's one
         * drive has its root at "/", so the go script and the stack file go there too. */
        textCopy(r->goFile, "/zubgo.cmd", sizeof r->goFile);
        textCopy(r->homeDir, "/", sizeof r->homeDir);
        textCopy(r->treeFile, "/treedata.zub", sizeof r->treeFile);
        textCopy(r->extraFile, "/extra.zub", sizeof r->extraFile);
        textCopy(r->banFile, "/ban.zub", sizeof r->banFile);
        textCopy(r->aliasFile, "/alias.zub", sizeof r->aliasFile);
        textCopy(r->stackFile, stackEnv ? stackEnv : "/stack.zub", sizeof r->stackFile);
    }
    textCopy(r->scanDir, r->homeDir, sizeof r->scanDir);

    // The lists are made after the home check, so the early return above has nothing to release,
    // while the one for ZUBUSERSHOME below must call releaseRun.
    r->perfectList = namesetNew();
    r->wildList = namesetNew();
    r->extraFiles = namesetNew();
    r->banList = namesetNew();
    r->relativeFiles = namesetNew();
    r->excludeList = namesetNew();
    r->filterList = namesetNew();
    r->stack = ZubStackNew(10);

    // Bans from the file and from ZUBBAN end up in the same list, so they add to each other.
    read_treefile(r->banFile, r->banList, 1);
    addListToNameset(r->excludeList, getenv("ZUBEXCLUDE"));
    addListToNameset(r->banList, getenv("ZUBBAN"));
    addListToNamesetFilter(r->filterList, getenv("ZUBFILTER"));

    const char *users = getenv("ZUBUSERSHOME");
    if (!users) {
        textCopy(r->usersHome, "//users", sizeof r->usersHome);
    } else if (strlen(users) > DD_MAXPATH - 1) {
        fputs(_("Zub: error: Value of environment variable ZUBUSERSHOME is too long.\n"), stderr);
        releaseRun(r);
        return 1;
    } else {
        textCopy(r->usersHome, users, sizeof r->usersHome);
        zub_fixpath(r->usersHome, DD_MAXPATH);
    }
    return -1;
}

static int road(zub_run *r, int fromStep3) {
    if (!fromStep3) {
        if (r->verbose) {
            for (int i = 0; i < getSizeOfNamesetArray(r->banList); i++)
                printf(_("Zub: banning {%s}\n"), elementAtNamesetArray(i, r->banList));
            for (int i = 0; i < getSizeOfNamesetArray(r->excludeList); i++)
                printf(_("Zub: excluding {%s}\n"), elementAtNamesetArray(i, r->excludeList));
            for (int i = 0; i < getSizeOfNamesetArray(r->filterList); i++)
                printf(_("Zub: filtering {%s}\n"), elementAtNamesetArray(i, r->filterList));
        }
        // A stack that is already loaded is not read a second time.
        if (!r->stackLoaded) stack_read(r->stack, r->stackFile);
    }

    // With no directory named, the home directory becomes the one perfect match, so a bare run
    // goes home. When an action was taken, the abort further down comes before this entry is used.
    if (r->dirArg[0] == '\0' && !(r->graphicsFlags & GFX_BROWSE))
        addToNamesetArray(textNew(r->homeDir), r->perfectList);

    if (r->stackChosen) return stackEnding(r);

    // zub_isdir gives 0 for a directory. With directCd an existing directory is entered at once,
    // without looking at the tree files.
    if (r->directCd && r->dirArg[0] != '\0' && zub_isdir(r->dirArg) == 0) return directEnding(r);

    changeDisk(r->dirArg, &r->changedDrive, r->driveSpec, &r->homeFromEnv);

    // The first run has no tree file yet, so one is made before the search that needs it.
    if (r->useDefaultTree && !fileReadable(r->treeFile))
        scanDisk(r->homeDir, r->treeFile, 0, 0, &r->homeFromEnv, r->excludeList);

    // Every source adds to the same two lists, so matches from all the files compete together. The
    // argument before wildOnly tells whether a file is searched as a relative one: 1 for
    // relativeFiles, 0 for the extra files, and treeFileRelative for the main one. The alias file
    // is searched without the ban and filter lists.
    if (r->dirArg[0] != '\0') {
        if (r->useDefaultTree)
            scanfile(r->dirArg, r->treeFile, r->ignoreCase, r->perfectList, r->wildList, r->banList,
                     r->filterList, r->treeFileRelative, r->wildOnly);
        if (fileReadable(r->extraFile))
            scanfile(r->dirArg, r->extraFile, r->ignoreCase, r->perfectList, r->wildList,
                     r->banList, r->filterList, 0, r->wildOnly);
        for (int i = 0; i < getSizeOfNamesetArray(r->extraFiles); i++)
            scanfile(r->dirArg, elementAtNamesetArray(i, r->extraFiles), r->ignoreCase,
                     r->perfectList, r->wildList, r->banList, r->filterList, 0, r->wildOnly);
        for (int i = 0; i < getSizeOfNamesetArray(r->relativeFiles); i++)
            scanfile(r->dirArg, elementAtNamesetArray(i, r->relativeFiles), r->ignoreCase,
                     r->perfectList, r->wildList, r->banList, r->filterList, 1, r->wildOnly);
        scanaliasfile(r->dirArg, r->aliasFile, r->perfectList, r->wildList, r->wildOnly);
        freeNameset(r->filterList, 1);
        r->filterList = NULL;
    } else if (r->actionTaken) {
        // An action without a directory to go to ends here with an emptied go script, so the shell
        // stays where it is.
        return abortEnding(r);
    } else if (r->graphicsFlags & GFX_BROWSE) {
        // The browser gets its tree from the same files, but the ban and filter lists play no part
        // in it.
        treeBuild *build = treeBuildNew();
        if (r->useDefaultTree) treeBuildReadFile(build, r->treeFile, r->treeFileRelative, 0);
        treeBuildReadFile(build, r->extraFile, 0, 1);
        for (int i = 0; i < getSizeOfNamesetArray(r->extraFiles); i++)
            treeBuildReadFile(build, elementAtNamesetArray(i, r->extraFiles), 0, 0);
        for (int i = 0; i < getSizeOfNamesetArray(r->relativeFiles); i++)
            treeBuildReadFile(build, elementAtNamesetArray(i, r->relativeFiles), 1, 0);
        if (r->graphicsFlags & GFX_DUMP) {
            dumpTreeBuild(build);
            treeBuildFree(build);
            return abortEnding(r);
        }
        // The root is also kept in browserTree, which is what lets a later zub_main free it.
        dirnode *root = browserTree = createRootNode();
        treeBuildFinish(build, root);
        setXYTree(root);
        char *chosen = selectANode(root, &r->homeFromEnv, r->ignoreCase, r->graphicsFlags);
        if (!chosen) return abortEnding(r);
        // The choice becomes a perfect match of its own, so the size 1 case of chooseFrom takes it
        // straight to the change.
        addToNamesetArray(textNew(chosen), r->perfectList);
    }

    // Wild matches count only when there is no perfect one; the two lists are not mixed.
    if (getSizeOfNamesetArray(r->perfectList) > 0) return chooseFrom(r, r->perfectList, 1);
    if (getSizeOfNamesetArray(r->wildList) > 0) return chooseFrom(r, r->wildList, 0);
    // The last resort is a directory that exists but is in none of the files searched. With
    // directCd this test was already made before the search.
    if (!r->directCd && zub_isdir(r->dirArg) == 0) {
        addToNamesetArray(textNew(r->dirArg), r->perfectList);
        return chooseFrom(r, r->perfectList, 1);
    }
    if (!(r->stdoutFlags & OUT_DUMP))
        fprintf(stderr,
                _("Zub: No directory found matching %s\n"
                  "Zub: Perhaps you need to rescan the disk or path is banned.\n"),
                r->dirArg);
    return abortEnding(r);
}

static int chooseFrom(zub_run *r, nameset *list, int isPerfect) {
    int size = getSizeOfNamesetArray(list);
    // A single match needs no question, whichever list it came from.
    if (size == 1) {
        textCopy(r->bestMatch, elementAtNamesetArray(0, list), sizeof r->bestMatch);
        return changeEnding(r);
    }
    if (r->graphicsFlags & GFX_BROWSE) {
        dirnode *root = browserTree = createRootNode();
        buildTreeFromNameset(list, root);
        setXYTree(root);
        char *chosen = selectANode(root, &r->homeFromEnv, r->ignoreCase, r->graphicsFlags);
        if (!chosen) return abortEnding(r);
        textCopy(r->bestMatch, chosen, sizeof r->bestMatch);
        return changeEnding(r);
    }
    // Both calls give a 1-based number, so 1 means element 0. Anything below 1 or past the end of
    // the list counts as no choice and aborts.
    int index = r->justGo ? pickDir(list, &r->homeFromEnv)
                          : display_list(list, isPerfect, r->useNumbers, r->stdoutFlags);
    if (index <= 0 || index > getSizeOfNamesetArray(list)) return abortEnding(r);
    textCopy(r->bestMatch, elementAtNamesetArray(index - 1, list), sizeof r->bestMatch);
    return changeEnding(r);
}

static int changeEnding(zub_run *r) {
    // Dumping prints the match and then takes the abort road: no directory is entered, the stack
    // is not written and the go script is emptied.
    if (r->stdoutFlags & OUT_DUMP) {
        zub_printf("%s\n", r->bestMatch);
        return abortEnding(r);
    }
    char copy[DD_MAXPATH];
    textCopy(copy, r->bestMatch, sizeof copy);
    // changeDisk is given the copy, so bestMatch stays as chosen for zub_chdir and for the
    // messages.
    changeDisk(copy, &r->changedDrive, r->driveSpec, &r->homeFromEnv);
    if (zub_chdir(r->bestMatch) != 0) {
        printf(_("Zub: Cannot change to %s\n"), r->bestMatch);
        // The script of an earlier run is emptied before the stale path is cleaned from the tree
        // file. If it cannot be written, empty_zubgo ends the process and the cleanup does not
        // happen.
        empty_zubgo(r->goFile, r->useGoScript);
        if (!r->keepPaths) cleanTreeFile(r->treeFile, copy);
        releaseRun(r);
        return 0;
    }
    // An empty copy makes finishChange leave the stack alone and keep bestMatch as it was chosen.
    if (!zub_getcwd(copy, DD_MAXPATH)) copy[0] = '\0';
    printArrow(r);
    return finishChange(r, copy);
}

/* The "-> " line shows the directory as chosen, before it is replaced by the one entered. */
static void printArrow(zub_run *r) {
    // With justGo the endings print the quoted path instead, so that the output is that path
    // alone.
    if (!r->quiet && !r->justGo) zub_printf("-> %s\n", r->bestMatch);
}

/* The common tail of the change and direct endings, given the directory entered: the
 * stack, the quoting and the go script. */
static int finishChange(zub_run *r, char *copy) {
    zub_fixpath(copy, DD_MAXPATH);
    if (strchr(copy, '/')) {
        textCopy(r->bestMatch, copy, sizeof r->bestMatch);
        stack_add(r->stack, copy);
        stack_write(r->stack, r->stackFile);
    }
    // Quoting rewrites bestMatch in place, so it must come after the stack has received the plain
    // path, and before the path is printed or written to the script.
    quoteString(r->bestMatch);
    if (r->justGo) zub_printf("%s\n", r->bestMatch);
    writeGoFile(r->goFile, &r->changedDrive, r->driveSpec, r->bestMatch, r->useGoScript);
    releaseRun(r);
    return 0;
}

static int directEnding(zub_run *r) {
    if (r->stdoutFlags & OUT_DUMP) {
        zub_printf("%s\n", r->dirArg);
        return abortEnding(r);
    }
    textCopy(r->bestMatch, r->dirArg, sizeof r->bestMatch);
    printArrow(r);
    changeDisk(r->bestMatch, &r->changedDrive, r->driveSpec, &r->homeFromEnv);
    zub_chdir(r->dirArg); /* the road made sure that it is a directory */
    char copy[DD_MAXPATH];
    if (!zub_getcwd(copy, DD_MAXPATH)) copy[0] = '\0';
    return finishChange(r, copy);
}

// Unlike the other two successful endings, this one does not enter the directory or add it to the
// stack; the path goes to the go script as the stack gave it. The stack file is still written,
// after the script.
static int stackEnding(zub_run *r) {
    textCopy(r->bestMatch, r->stackResult, sizeof r->bestMatch);
    printArrow(r);
    changeDisk(r->bestMatch, &r->changedDrive, r->driveSpec, &r->homeFromEnv);
    quoteString(r->bestMatch);
    if (r->justGo) zub_printf("%s\n", r->bestMatch);
    writeGoFile(r->goFile, &r->changedDrive, r->driveSpec, r->bestMatch, r->useGoScript);
    stack_write(r->stack, r->stackFile);
    releaseRun(r);
    return 0;
}

static int abortEnding(zub_run *r) {
    // Without this the shell would run the script of an earlier run again and move.
    empty_zubgo(r->goFile, r->useGoScript);
    releaseRun(r);
    return 0;
}

// Builds the quoted form in a second buffer, because the text grows, and copies it back. "/a/50%"
// becomes "\a\50%%" within its quotes: slashes turn into backslashes, and percent signs are
// doubled since a batch file reads %% as one literal percent.
void quoteString(char *path) {
    char out[DD_MAXPATH];
    int pos = 1;
    out[0] = '"';
    // The last pass may start at 1020 and store two characters, at 1020 and 1021. The closing
    // quote then lands at 1022 and the NUL at 1023, so 1024 bytes suffice; a longer path is cut.
    for (const char *in = path; *in && pos <= 1020; in++) {
        if (*in == '%') {
            out[pos++] = '%';
            out[pos++] = '%';
        } else if (*in == '/') {
            out[pos++] = '\\';
        } else {
            out[pos++] = *in;
        }
    }
    out[pos++] = '"';
    out[pos] = '\0';
    memcpy(path, out, pos + 1);
}

/* A double quote inside the quotes or a line break would let the path escape its line. */
static int unsafeQuoted(const char *quoted) {
    size_t len = strlen(quoted);
    for (size_t i = 0; i < len; i++) {
        if (quoted[i] == '\n' || quoted[i] == '\r') return 1;
        // The quotes at the first and last position are the ones quoteString adds; one anywhere
        // between them came from the path itself.
        if (quoted[i] == '"' && i != 0 && i != len - 1) return 1;
    }
    return 0;
}

/* Makes the go script's directory when it is missing. */
static void makeGoDir(const char *goFile) {
    const char *slash = strrchr(goFile, '/');
    // A bare name lies in the current directory and "/zubgo.cmd" in the root, so neither has a
    // directory to make.
    if (!slash || slash == goFile) return;
    char dir[DD_MAXPATH];
    // The size includes the NUL: in "/home/u/zubgo.cmd" the last slash is at 7, so 8 bytes give
    // "/home/u".
    textCopy(dir, goFile,
             (size_t)(slash - goFile) + 1 < sizeof dir ? (size_t)(slash - goFile) + 1 : sizeof dir);
    if (zub_isdir(dir) == 0) return;
    if (zub_mkdir(dir, 0777) == 0)
        fprintf(stderr, _("Zub: creating directory %s\n"), dir);
    else
        fprintf(stderr, _("Zub: error: Permission denied to create directory %s\n"), dir);
}

void writeGoFile(const char *goFile, int *changedDrive, const char *driveSpec,
                 const char *quotedPath, int useGoScript) {
    if (!useGoScript) return;
    makeGoDir(goFile);
    FILE *f = fopen(goFile, "w");
    if (!f) {
        fprintf(stderr, _("Zub: error: Write access to file %s denied.\n"), goFile);
        return;
    }
    if (unsafeQuoted(quotedPath)) {
        // A path that cannot stand on one script line gives the same script as an abort, and the
        // shell stays put.
        fputs("\n", f);
    } else {
        fputs("@echo off\n", f);
        // In a batch file a plain cd does not switch drives, so the drive goes on a line of its
        // own first.
        if (*changedDrive == 1) fprintf(f, "%s\n", driveSpec);
        // The three characters are the opening quote and two backslashes, as quoteString makes
        // them from a path starting with "//". Such a network path needs pushd, because cd in the
        // command shell does not accept it as current directory.
        if (strncmp(quotedPath, "\"\\\\", 3) == 0)
            fprintf(f, "pushd %s\n", quotedPath);
        else
            fprintf(f, "cd %s\n", quotedPath);
    }
    // Output is buffered, so a full disk may show only when the file is closed.
    if (fclose(f) != 0) fprintf(stderr, _("Zub: error: Write access to file %s denied.\n"), goFile);
}

void empty_zubgo(const char *goFile, int useGoScript) {
    if (!useGoScript) return;
    FILE *f = fopen(goFile, "w");
    if (!f) {
        fprintf(stderr, _("Zub: error: Write access to file %s denied.\n"), goFile);
        // writeGoFile reports the same failure and returns, but here the process ends, so nothing
        // a caller has planned after this call is done.
        exit(0);
    }
    fputs("\n", f);
    fclose(f);
}

int zub_exit(nameset *perfectList, nameset *wildList, nameset *extraFiles, nameset *banList,
             nameset *relativeFiles, ZubStack *stack, nameset *excludeList) {
    freeNameset(perfectList, 1);
    freeNameset(wildList, 1);
    freeNameset(extraFiles, 1);
    freeNameset(banList, 1);
    freeNameset(relativeFiles, 1);
    freeNameset(excludeList, 1);
    freeZubStack(stack, 1);
    return 0;
}

int pickDir(nameset *list, int *homeFromEnv) {
    if (!list) return 0;
    // The list is sorted in place, and the number returned refers to that new order; the caller
    // must look it up in the same list.
    sort_list(list);
    char path[DD_MAXPATH];
    if (!zub_getcwd(path, DD_MAXPATH)) path[0] = '\0';
    zub_fixpath(path, DD_MAXPATH);
    if (*homeFromEnv == 0) rmDriveLetter(path, homeFromEnv);
    int i = inNameset(path, list);
    // From "b" in a, b, c the index is 1, and 1 + 1 < 3 gives 3, which is "c". On the last entry,
    // or outside the list, the answer wraps to 1, so repeated runs go round the matches.
    if (i != -1 && i + 1 < getSizeOfNamesetArray(list)) return i + 2;
    return 1;
}

/* Splits list at ';' and appends each piece, wrapped in '*' when wrap is set. */
static void addPieces(nameset *set, const char *list, int wrap) {
    if (!list) return;
    const char *p = list;
    while (*p) {
        const char *end = strchr(p, ';');
        size_t len = end ? (size_t)(end - p) : strlen(p);
        // Empty pieces, as in "a;;b", are skipped, and so are overlong ones, without a message.
        // The limit leaves room for two stars and the NUL: 1021 + 3 = 1024.
        if (len > 0 && len <= 1021) {
            char buf[DD_MAXPATH];
            size_t pos = 0;
            if (wrap) buf[pos++] = '*';
            memcpy(buf + pos, p, len);
            pos += len;
            if (wrap) buf[pos++] = '*';
            buf[pos] = '\0';
            zub_fixpath(buf, DD_MAXPATH);
            addToNamesetArray(textNew(buf), set);
        }
        if (!end) break;
        p = end + 1;
    }
}

void addListToNameset(nameset *set, const char *list) { addPieces(set, list, 0); }

void addListToNamesetFilter(nameset *set, const char *list) { addPieces(set, list, 1); }

int joinText(char *dest, const char *a, const char *b) {
    size_t la = strlen(a), lb = strlen(b);
    if (la + lb > DD_MAXPATH - 1) return -1;
    // memmove allows dest and a to be the same buffer, which appends b in place; b must not
    // overlap dest. The lb + 1 below brings the NUL along.
    memmove(dest, a, la);
    memcpy(dest + la, b, lb + 1);
    return 0;
}
