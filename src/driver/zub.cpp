/* The driver: start-up from the environment, the change-directory road and its four
 * endings (change, direct, stack, abort), and the one place that turns the ending into the
 * exit status. */
#include "driver/zub.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "base/direnum.h"
#include "base/showname.h"
#include "base/wfixpath.h"
#include "base/zubdir.h"
#include "core/alloc.h"
#include "data/alias.h"
#include "data/gofile.h"
#include "data/listorder.h"
#include "data/loosesearch.h"
#include "data/safefile.h"
#include "data/scanner.h"
#include "data/scanwalk.h"
#include "data/stack.h"
#include "data/treeedit.h"
#include "data/treereader.h"
#include "data/treesearch.h"
#include "data/visits.h"
#include "driver/choose.h"
#include "driver/env.h"
#include "driver/options.h"
#include "driver/runstate.h"
#include "records/Text.h"
#include "screens/browser_curses.h"
#include "screens/chooser_plain.h"
#include "tree/treedraw.h"
#include "tree/treemodel.h"
#include "zub_config.h"

/* One tree file the road reads. */
typedef struct TreeSource {
    const char *file;
    int relative; /* each line is relative to the file's directory */
    int optional; /* searched only when it can be read; read for the browser without a report */
} TreeSource;

static void useDataDirectory(zub_run *r);
static enum zub_ending road(zub_run *r);
static TreeSource *treeSources(const zub_run *r, int *count);
static TreeSearch runSearch(zub_run *r);
static void searchSources(zub_run *r, const TreeSource *sources, int count);
static enum zub_ending browse(zub_run *r);
static enum zub_ending chooseFrom(zub_run *r, nameset *list, int isPerfect);
static enum zub_ending changeEnding(zub_run *r);
static int currentDirectory(char *path, int *homeFromEnv, home_spelling *home);
static enum zub_ending directEnding(zub_run *r);
static enum zub_ending stackEnding(zub_run *r);
static enum zub_ending abortEnding(zub_run *r, enum zub_ending ending);
static enum zub_ending finishChange(zub_run *r, char *copy);
static void printArrow(zub_run *r);
static dirnode *newBrowserTree(zub_run *r);
static int exitStatus(enum zub_ending ending);
static int fileReadable(const char *name);
static const zub_visits *runVisits(zub_run *r);
static void searchVisits(zub_run *r);
static int searchLoosely(zub_run *r, nameset *list);
static void rankByVisits(nameset *list, int bestLast, void *context);
static void recordVisit(zub_run *r, const char *dir);
static void forgetVisit(zub_run *r, const char *dir);

static int fileReadable(const char *name) {
    FILE *f = zub_fopen_read(name, 0);
    if (!f) return 0;
    fclose(f);
    return 1;
}

int zub_main(int argc, char **argv) {
    zub_run run;
    memset(&run, 0, sizeof run);
    int ending = zub_start_up(&run);
    /* The shell integration's hook tells of a change of directory made by other means: it
     * is counted, and nothing else is done; above all no go script is touched. */
    const char *visited = env_visit();
    if (ending < 0 && visited) {
        ending = visits_record(run.visitsFile, visited, (long long)time(NULL)) == 0
                     ? ZUB_END_DONE
                     : ZUB_END_UNCHANGED;
        releaseRun(&run);
        return exitStatus((enum zub_ending)ending);
    }
    if (ending < 0) ending = zub_parse_args(&run, argc, argv);
    if (ending < 0) {
        ending = road(&run);
    } else if (ending != ZUB_END_TOOLONG)
        ending = abortEnding(&run, (enum zub_ending)ending);
    /* A directory reached or a listing made does not hide an edit that failed on the way. */
    if (run.actionFailed && (ending == ZUB_END_CHANGED || ending == ZUB_END_DONE))
        ending = ZUB_END_UNCHANGED;
    releaseRun(&run);
    return exitStatus((enum zub_ending)ending);
}

/* 0 when the run did what was asked, 1 when it ended without it, 2 for a bad command line. */
static int exitStatus(enum zub_ending ending) {
    switch (ending) {
        case ZUB_END_CHANGED:
        case ZUB_END_DONE:
            return 0;
        case ZUB_END_BADARG:
            return 2;
        case ZUB_END_UNCHANGED:
        case ZUB_END_TOOLONG:
            break;
    }
    return 1;
}

/* Without ZUBHOME the data files move out of the home into the user's data directory once
 * that is a directory (zub-shell-init makes it for a new user); a home that already holds
 * them keeps them until the user moves them. One that another user made (a shell of root's
 * with this user's HOME) would take files this user cannot write: the home serves then. */
static void useDataDirectory(zub_run *r) {
    char dir[DD_MAXPATH];
    if (env_data_dir(dir) != 0 || strlen(dir) > 1004) return;
    struct stat st;
    if (stat(dir, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return;
    textCopy(r->dataDir, dir, sizeof r->dataDir);
    zub_fixpath(r->dataDir, DD_MAXPATH);
}

int zub_start_up(zub_run *r) {
    const char *value = env_locale_dir();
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
    bindtextdomain("zub", r->localeDir);
    textdomain("zub");

    /* The shell hook's run at each change of directory says nothing of the settings: the
     * user's own runs do. */
    settings_load(&r->settings, env_visit() != NULL);
    r->useGoScript = 1;
    r->ignoreCase = 1;
    r->useDefaultTree = 1;
    r->rankByUse = env_rank_by_use(&r->settings);
    r->alwaysAsk = env_always_ask(&r->settings);
    r->goRaw = env_go_raw();
    r->threads = env_threads(&r->settings);
    r->scan.threads = env_scan_threads(&r->settings);
    if (r->scan.threads == 0 && r->threads > 0) {
        int most = scanwalk_default_threads();
        r->scan.threads = r->threads < most ? r->threads : most;
    }
    r->scan.pseudo = env_scan_pseudo(&r->settings);
    r->scan.tempDirs[0] = env_temp();
    r->scan.tempDirs[1] = env_tmp();
    r->scan.tempDirs[2] = env_tmpdir();
    env_cache_home(r->cacheDir);
    if (env_scan_record(&r->settings)) r->scan.recordDir = r->cacheDir;
    home_spelling_set(&r->home, env_home());
    r->scan.home = &r->home;

    const char *zubHome = env_zubhome(&r->settings);
    const char *home = zubHome ? zubHome : env_home();
    const char *stackEnv = env_stack_file(&r->settings);
    if (home) {
        if (strlen(home) > 1004) {
            fputs(_("Zub: error: Value of environment variable HOME or ZUBHOME is too long.\n"),
                  stderr);
            return ZUB_END_TOOLONG;
        }
        if (zubHome && zub_exists_nondir(home)) {
            fprintf(stderr, _("Zub: error: ZUBHOME names %s, which is not a directory.\n"),
                    showname(stderr, home));
            return ZUB_END_TOOLONG;
        }
        r->homeFromEnv = 1;
        textCopy(r->homeDir, home, sizeof r->homeDir);
        zub_fixpath(r->homeDir, DD_MAXPATH);
        textCopy(r->dataDir, r->homeDir, sizeof r->dataDir);
        if (!zubHome) useDataDirectory(r);
        joinText(r->treeFile, r->dataDir, "/treedata.zub");
        joinText(r->extraFile, r->dataDir, "/extra.zub");
        joinText(r->goFile, r->dataDir, "/zubgo.cmd");
        joinText(r->banFile, r->dataDir, "/ban.zub");
        joinText(r->aliasFile, r->dataDir, "/alias.zub");
        joinText(r->visitsFile, r->dataDir, "/visits.zub");
        if (stackEnv)
            textCopy(r->stackFile, stackEnv, sizeof r->stackFile);
        else
            joinText(r->stackFile, r->dataDir, "/stack.zub");
    } else {
        /* Without a home the files lie in the root of the current drive; this system's one
         * drive has its root at "/", so the go script and the stack file go there too. */
        textCopy(r->goFile, "/zubgo.cmd", sizeof r->goFile);
        textCopy(r->homeDir, "/", sizeof r->homeDir);
        textCopy(r->dataDir, "/", sizeof r->dataDir);
        textCopy(r->treeFile, "/treedata.zub", sizeof r->treeFile);
        textCopy(r->extraFile, "/extra.zub", sizeof r->extraFile);
        textCopy(r->banFile, "/ban.zub", sizeof r->banFile);
        textCopy(r->aliasFile, "/alias.zub", sizeof r->aliasFile);
        textCopy(r->visitsFile, "/visits.zub", sizeof r->visitsFile);
        textCopy(r->stackFile, stackEnv ? stackEnv : "/stack.zub", sizeof r->stackFile);
    }
    textCopy(r->scanDir, r->homeDir, sizeof r->scanDir);

    r->perfectList = namesetNew();
    r->wildList = namesetNew();
    r->extraFiles = namesetNew();
    r->banList = namesetNew();
    r->relativeFiles = namesetNew();
    r->excludeList = namesetNew();
    r->filterList = namesetNew();
    r->stack = ZubStackNew(10);
    r->perfectIndex = dupIndexNew();
    r->wildIndex = dupIndexNew();

    read_treefile(r->banFile, r->banList, 1);
    const char *excludes = env_exclude(&r->settings);
    addListToNameset(r->excludeList, excludes);
    r->excludeGiven = excludes != NULL;
    addListToNameset(r->banList, env_ban(&r->settings));
    addListToNamesetFilter(r->filterList, env_filter(&r->settings));

    const char *users = env_users_home(&r->settings);
    if (!users) {
        textCopy(r->usersHome, "//users", sizeof r->usersHome);
    } else if (strlen(users) > DD_MAXPATH - 1) {
        fputs(_("Zub: error: Value of environment variable ZUBUSERSHOME is too long.\n"), stderr);
        return ZUB_END_TOOLONG;
    } else {
        textCopy(r->usersHome, users, sizeof r->usersHome);
        zub_fixpath(r->usersHome, DD_MAXPATH);
    }
    return -1;
}

static enum zub_ending road(zub_run *r) {
    if (r->verbose) {
        for (int i = 0; i < getSizeOfNamesetArray(r->banList); i++)
            printf(_("Zub: banning {%s}\n"),
                   showname(stdout, elementAtNamesetArray(i, r->banList)));
        for (int i = 0; i < getSizeOfNamesetArray(r->excludeList); i++)
            printf(_("Zub: excluding {%s}\n"),
                   showname(stdout, elementAtNamesetArray(i, r->excludeList)));
        for (int i = 0; i < getSizeOfNamesetArray(r->filterList); i++)
            printf(_("Zub: filtering {%s}\n"),
                   showname(stdout, elementAtNamesetArray(i, r->filterList)));
    }
    if (!r->stackLoaded) stack_read(r->stack, r->stackFile);

    if (r->dirArg[0] == '\0' && !(r->graphicsFlags & GFX_BROWSE))
        addToNamesetArray(textNew(r->homeDir), r->perfectList);

    if (r->stackChosen) return stackEnding(r);

    if (r->directCd && r->dirArg[0] != '\0' && zub_is_directory(r->dirArg)) return directEnding(r);

    changeDisk(r->dirArg, &r->changedDrive, r->driveSpec, &r->homeFromEnv);

    if (r->useDefaultTree && !fileReadable(r->treeFile))
        scanDisk(r->homeDir, r->treeFile, 0, 0, &r->homeFromEnv, scanExcludes(r), &r->scan);

    if (r->dirArg[0] != '\0') {
        int count;
        TreeSource *sources = treeSources(r, &count);
        searchSources(r, sources, count);
        free(sources);
        scanaliasfile(r->dirArg, r->aliasFile, r->perfectList, r->wildList, r->wildOnly);
        if (r->rankByUse) searchVisits(r);
        /* What only the searches use goes before the lists are sorted and shown (the
         * indexes are a few megabytes for a search with many matches); the filters stay
         * for the looser try. */
        freeDupIndex(r->perfectIndex);
        freeDupIndex(r->wildIndex);
        r->perfectIndex = r->wildIndex = NULL;
    } else if (r->actionTaken) {
        return abortEnding(r, ZUB_END_DONE);
    } else if (r->graphicsFlags & GFX_BROWSE) {
        enum zub_ending ending = browse(r);
        if (ending != ZUB_END_CHANGED) return abortEnding(r, ending);
    }

    if (getSizeOfNamesetArray(r->perfectList) > 0) return chooseFrom(r, r->perfectList, 1);
    if (getSizeOfNamesetArray(r->wildList) > 0) return chooseFrom(r, r->wildList, 0);
    if (!r->directCd && zub_is_directory(r->dirArg)) {
        addToNamesetArray(textNew(r->dirArg), r->perfectList);
        return chooseFrom(r, r->perfectList, 1);
    }
    /* The wild list is empty: it takes the looser matches. */
    if (r->dirArg[0] != '\0' && searchLoosely(r, r->wildList) > 0)
        return chooseFrom(r, r->wildList, MATCH_LOOSE);
    if (!(r->stdoutFlags & OUT_DUMP))
        fprintf(stderr,
                _("Zub: No directory found matching %s\n"
                  "Zub: Perhaps you need to rescan the disk or path is banned.\n"),
                r->dirArg);
    return abortEnding(r, ZUB_END_UNCHANGED);
}

/* The run's tree files in the order they are read: the default one (relative after +S),
 * the extra one, those of -f, +f, -u and +u, then the relative ones of -n and +n. The
 * names stay owned by the run state; the array is the caller's to free. */
static TreeSource *treeSources(const zub_run *r, int *count) {
    int extra = getSizeOfNamesetArray(r->extraFiles);
    int relative = getSizeOfNamesetArray(r->relativeFiles);
    TreeSource *sources =
        (TreeSource *)xcalloc((size_t)(2 + extra + relative), sizeof *sources, "treeSources()");
    int n = 0;
    if (r->useDefaultTree) sources[n++] = TreeSource{r->treeFile, r->treeFileRelative, 0};
    sources[n++] = TreeSource{r->extraFile, 0, 1};
    for (int i = 0; i < extra; i++)
        sources[n++] = TreeSource{elementAtNamesetArray(i, r->extraFiles), 0, 0};
    for (int i = 0; i < relative; i++)
        sources[n++] = TreeSource{elementAtNamesetArray(i, r->relativeFiles), 1, 0};
    *count = n;
    return sources;
}

/* The search for the run's fragment into its perfect and wild lists. */
static TreeSearch runSearch(zub_run *r) {
    return TreeSearch{r->dirArg,  r->ignoreCase, r->wildOnly,     r->perfectList, r->wildList,
                      r->banList, r->filterList, r->perfectIndex, r->wildIndex,   r->threads,
                      {}};
}

/* Each tree file searched for the fragment into the run's perfect and wild lists. */
static void searchSources(zub_run *r, const TreeSource *sources, int count) {
    TreeSearch search = runSearch(r);
    for (int i = 0; i < count; i++) {
        if (sources[i].optional && !fileReadable(sources[i].file)) continue;
        searchTreeFile(&search, sources[i].file, sources[i].relative);
    }
}

/* The visits file, read at the first call of the run. */
static const zub_visits *runVisits(zub_run *r) {
    if (!r->visitsLoaded) {
        visits_load(r->visitsFile, &r->visits);
        r->visitsLoaded = 1;
    }
    return &r->visits;
}

/* The paths of v, to be searched like a tree file's lines; the caller frees the array. */
static const char **visitedPaths(const zub_visits *v) {
    const char **paths = (const char **)xmalloc(v->size * sizeof *paths, "visitedPaths()");
    for (size_t i = 0; i < v->size; i++) paths[i] = v->items[i].path;
    return paths;
}

/* Visited directories as matches of their own, after those of the tree files and the
 * aliases, so that one made since the last scan is found. One that a tree file or an alias
 * gave already is left out by the duplicate test; one that is gone is offered like a stale
 * tree-file line, and forgotten when it cannot be entered. */
static void searchVisits(zub_run *r) {
    const zub_visits *v = runVisits(r);
    if (v->size == 0) return;
    const char **paths = visitedPaths(v);
    TreeSearch search = runSearch(r);
    searchPaths(&search, paths, v->size);
    free(paths);
}

/* The looser second try, when the fragment found nothing: the parts of the fragment in
 * the components of the paths of every tree file (and of the visited directories with
 * ranking on), with the same bans, filters and duplicate test. Returns the number of
 * matches appended to list. */
static int searchLoosely(zub_run *r, nameset *list) {
    LoosePattern pattern;
    if (looseCompile(&pattern, r->dirArg, r->ignoreCase) == 0) {
        looseFree(&pattern);
        return 0;
    }
    DupIndex *index = dupIndexNew();
    LooseSearch search = {&pattern, list, r->banList, r->filterList, index, r->threads, {}};
    int count;
    TreeSource *sources = treeSources(r, &count);
    for (int i = 0; i < count; i++) {
        if (sources[i].optional && !fileReadable(sources[i].file)) continue;
        looseSearchTreeFile(&search, sources[i].file, sources[i].relative);
    }
    free(sources);
    const zub_visits *v = r->rankByUse ? runVisits(r) : NULL;
    if (v && v->size > 0) {
        const char **paths = visitedPaths(v);
        looseSearchPaths(&search, paths, v->size);
        free(paths);
    }
    freeDupIndex(index);
    looseFree(&pattern);
    return getSizeOfNamesetArray(list);
}

/* The choosers' ranking with ZUBORDER=frecent: by the score of each entry's visits now. */
static void rankByVisits(nameset *list, int bestLast, void *context) {
    const zub_visits *v = runVisits((zub_run *)context);
    long long now = (long long)time(NULL);
    if (bestLast)
        visits_rank_last(list, v, now);
    else
        visits_rank(list, v, now);
}

/* A directory entered counts when ranking is on, or when the visits file exists already
 * (ranking was used before, or the shell hook keeps the file): nobody who never asked for
 * ranking gets a new file or pays for the locked rewrite at each change. */
static void recordVisit(zub_run *r, const char *dir) {
    if (!r->rankByUse && !zub_exists_nondir(r->visitsFile)) return;
    visits_record(r->visitsFile, dir, (long long)time(NULL));
}

/* A directory that cannot be entered leaves the visits file, as it leaves the tree file. */
static void forgetVisit(zub_run *r, const char *dir) {
    if (zub_exists_nondir(r->visitsFile)) visits_forget(r->visitsFile, dir);
}

/* The browser over every tree file without a fragment. ZUB_END_CHANGED when a directory was
 * chosen (it is then the one perfect match); otherwise the ending of the run. */
static enum zub_ending browse(zub_run *r) {
    treeBuild *build = treeBuildNew(r->threads);
    int count;
    TreeSource *sources = treeSources(r, &count);
    for (int i = 0; i < count; i++)
        treeBuildReadFile(build, sources[i].file, sources[i].relative, sources[i].optional);
    free(sources);
    if (r->graphicsFlags & GFX_DUMP) {
        /* The dump is written from the compact tree itself: no browser nodes are made. */
        dumpTreeBuild(build);
        treeBuildFree(build);
        return ZUB_END_DONE;
    }
    dirnode *root = newBrowserTree(r);
    treeBuildFinish(build, root);
    setXYTree(root);
    char chosen[DD_MAXPATH];
    if (!selectANode(root, &r->homeFromEnv, &r->home, r->ignoreCase, r->graphicsFlags, chosen))
        return ZUB_END_UNCHANGED;
    addToNamesetArray(textNew(chosen), r->perfectList);
    return ZUB_END_CHANGED;
}

/* A fresh root for the browser, owned by the run state until the run ends. */
static dirnode *newBrowserTree(zub_run *r) {
    freeDirnode(r->browserTree, 1);
    r->browserTree = createRootNode();
    return r->browserTree;
}

static enum zub_ending chooseFrom(zub_run *r, nameset *list, int isPerfect) {
    int size = getSizeOfNamesetArray(list);
    if (size == 1) {
        textCopy(r->bestMatch, elementAtNamesetArray(0, list), sizeof r->bestMatch);
        return changeEnding(r);
    }
    if (r->graphicsFlags & GFX_BROWSE) {
        dirnode *root = newBrowserTree(r);
        buildTreeFromNameset(list, root, r->threads);
        setXYTree(root);
        if (!selectANode(root, &r->homeFromEnv, &r->home, r->ignoreCase, r->graphicsFlags,
                         r->bestMatch))
            return abortEnding(r, ZUB_END_UNCHANGED);
        return changeEnding(r);
    }
    list_ranking ranking = {r->rankByUse ? rankByVisits : NULL, r};
    /* Ranking decides only where the full-screen chooser would open: a list asked for on
     * standard output (-o, -od) is always listed whole. A leader that is the current
     * directory is no answer: whoever asks from there wants another one. */
    if (!r->justGo && r->rankByUse && !r->alwaysAsk && r->stdoutFlags == 0) {
        int leader = visits_leader(list, runVisits(r), (long long)time(NULL));
        char here[DD_MAXPATH];
        if (leader >= 0 && currentDirectory(here, &r->homeFromEnv, &r->home) &&
            strcmp(here, elementAtNamesetArray(leader, list)) == 0)
            leader = -1;
        if (leader >= 0) {
            textCopy(r->bestMatch, elementAtNamesetArray(leader, list), sizeof r->bestMatch);
            return changeEnding(r);
        }
    }
    int index = r->justGo ? pickDir(list, &r->homeFromEnv, &r->home,
                                    r->rankByUse ? runVisits(r) : NULL, r->threads)
                          : display_list(list, isPerfect, r->useNumbers, r->stdoutFlags, &ranking,
                                         r->threads);
    if (index <= 0 || index > getSizeOfNamesetArray(list))
        return abortEnding(r, r->stdoutFlags & OUT_DUMP ? ZUB_END_DONE : ZUB_END_UNCHANGED);
    textCopy(r->bestMatch, elementAtNamesetArray(index - 1, list), sizeof r->bestMatch);
    return changeEnding(r);
}

static enum zub_ending changeEnding(zub_run *r) {
    if (r->stdoutFlags & OUT_DUMP) {
        zub_printf("%s\n", showname(stdout, r->bestMatch));
        return abortEnding(r, ZUB_END_DONE);
    }
    char copy[DD_MAXPATH];
    textCopy(copy, r->bestMatch, sizeof copy);
    changeDisk(copy, &r->changedDrive, r->driveSpec, &r->homeFromEnv);
    if (zub_chdir(r->bestMatch) != 0) {
        printf(_("Zub: Cannot change to %s\n"), showname(stdout, r->bestMatch));
        /* Without a go script the tree file is left as it is. */
        if (empty_zubgo(r->goFile, r->useGoScript, r->goRaw) == 0 && !r->keepPaths) {
            cleanTreeFile(r->treeFile, copy);
            forgetVisit(r, r->bestMatch);
        }
        return ZUB_END_UNCHANGED;
    }
    if (!zub_getcwd(copy, DD_MAXPATH, &r->home)) copy[0] = '\0';
    printArrow(r);
    return finishChange(r, copy);
}

/* The "-> " line shows the directory as chosen, before it is replaced by the one entered. */
static void printArrow(zub_run *r) {
    if (!r->quiet && !r->justGo) zub_printf("-> %s\n", showname(stdout, r->bestMatch));
}

/* The common tail of the change and direct endings, given the directory entered: the
 * stack, the quoting and the go script. */
static enum zub_ending finishChange(zub_run *r, char *copy) {
    /* The name as the system gave it: a backslash in it is a character, not a separator. */
    copy[zub_tidypath(copy, strlen(copy))] = '\0';
    char raw[DD_MAXPATH];
    textCopy(raw, copy[0] ? copy : r->bestMatch, sizeof raw);
    if (strchr(copy, '/')) {
        textCopy(r->bestMatch, copy, sizeof r->bestMatch);
        stack_add(r->stack, copy);
        stack_write(r->stack, r->stackFile);
    }
    quoteString(r->bestMatch);
    if (r->justGo) zub_printf("%s\n", showname(stdout, r->bestMatch));
    if (writeGoFile(r->goFile, &r->changedDrive, r->driveSpec, r->bestMatch, raw, r->useGoScript,
                    r->goRaw) != 0)
        return ZUB_END_UNCHANGED;
    if (strchr(copy, '/')) recordVisit(r, copy);
    return ZUB_END_CHANGED;
}

static enum zub_ending directEnding(zub_run *r) {
    if (r->stdoutFlags & OUT_DUMP) {
        zub_printf("%s\n", showname(stdout, r->dirArg));
        return abortEnding(r, ZUB_END_DONE);
    }
    textCopy(r->bestMatch, r->dirArg, sizeof r->bestMatch);
    printArrow(r);
    changeDisk(r->bestMatch, &r->changedDrive, r->driveSpec, &r->homeFromEnv);
    zub_chdir(r->dirArg); /* the road made sure that it is a directory */
    char copy[DD_MAXPATH];
    if (!zub_getcwd(copy, DD_MAXPATH, &r->home)) copy[0] = '\0';
    return finishChange(r, copy);
}

static enum zub_ending stackEnding(zub_run *r) {
    textCopy(r->bestMatch, r->stackResult, sizeof r->bestMatch);
    printArrow(r);
    changeDisk(r->bestMatch, &r->changedDrive, r->driveSpec, &r->homeFromEnv);
    char raw[DD_MAXPATH];
    textCopy(raw, r->bestMatch, sizeof raw);
    quoteString(r->bestMatch);
    if (r->justGo) zub_printf("%s\n", showname(stdout, r->bestMatch));
    int written = writeGoFile(r->goFile, &r->changedDrive, r->driveSpec, r->bestMatch, raw,
                              r->useGoScript, r->goRaw);
    stack_write(r->stack, r->stackFile);
    if (written != 0) return ZUB_END_UNCHANGED;
    recordVisit(r, r->stackResult);
    return ZUB_END_CHANGED;
}

/* Every ending without a change of directory: the empty go script, so that the shell stays
 * where it is. */
static enum zub_ending abortEnding(zub_run *r, enum zub_ending ending) {
    /* Unwritten, the script of an earlier run could still move the shell. */
    if (empty_zubgo(r->goFile, r->useGoScript, r->goRaw) != 0 && ending != ZUB_END_BADARG)
        return ZUB_END_UNCHANGED;
    return ending;
}

/* The current directory as the tree files write it, in path (DD_MAXPATH bytes); 0 when it
 * cannot be had (path is then empty). */
static int currentDirectory(char *path, int *homeFromEnv, home_spelling *home) {
    if (!zub_getcwd(path, DD_MAXPATH, home)) {
        path[0] = '\0';
        return 0;
    }
    zub_fixpath_names(path, DD_MAXPATH);
    if (*homeFromEnv == 0) rmDriveLetter(path, homeFromEnv);
    return 1;
}

int pickDir(nameset *list, int *homeFromEnv, home_spelling *home, const zub_visits *visits,
            int threads) {
    if (!list) return 0;
    sort_list_within(list, threads);
    char path[DD_MAXPATH];
    currentDirectory(path, homeFromEnv, home);
    int i = inNameset(path, list);
    if (i != -1 && i + 1 < getSizeOfNamesetArray(list)) return i + 2;
    /* From outside the matches, the best-ranked one; the cycle through them keeps the
     * sorted order. */
    if (i == -1 && visits) visits_rank(list, visits, (long long)time(NULL));
    return 1;
}
