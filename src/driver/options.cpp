/* The argument loop: each argument once, from left to right. Settings change the run
 * state for the road; actions (scans, edits, aliases, stack steps) run at once with the
 * state of that moment; a few options print a text and end the run.
 *
 * One table holds every option: its name, whether it takes the next argument as its value,
 * its help line and what it does. An option is known by the longest name in the table that
 * begins it ("-gdx" is -gd, "-qq" is -q); a value belongs to the argument before it when
 * that argument is exactly a value option's name (or begins with it, for -x and -xf). */
#include "driver/options.h"

#include <ctype.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/direnum.h"
#include "base/showname.h"
#include "base/wfixpath.h"
#include "base/zubdir.h"
#include "data/alias.h"
#include "data/scanner.h"
#include "data/stack.h"
#include "data/treeedit.h"
#include "data/treereader.h"
#include "driver/texts.h"
#include "driver/watchstatus.h"
#include "records/Text.h"
#include "screens/chooser_plain.h"

/* What a handler returns when the arguments go on. */
static const int GO_ON = -1;

/* What follows an option's name. */
enum ArgKind {
    ARG_NONE,     /* nothing: a flag */
    ARG_NEXT,     /* the next argument is its value when the option is typed exactly so */
    ARG_NEXT_ANY, /* the same, also when more letters follow the name */
};

/* text is the option as typed (onFlag) or its value (onValue); param is the row's. GO_ON,
 * or the zub_ending that ends the run. */
typedef int (*OptionFn)(zub_run *r, const char *text, int param);

typedef struct Option {
    const char *name;     /* as typed: "-a", "+f", "-rmtree", "=" */
    const char *longName; /* "--verbose", or NULL */
    enum ArgKind arg;
    const char *help; /* the text of its -h line; NULL: not listed */
    OptionFn onFlag;  /* when the option is seen; NULL: nothing then */
    OptionFn onValue; /* with the argument after it */
    int param;
} Option;

/* A setting: the row's param becomes the field's value. */
template <int zub_run::*Field>
static int setTo(zub_run *r, const char *, int value) {
    r->*Field = value;
    return GO_ON;
}

/* A setting of bits: the row's param is added to the field's. */
template <int zub_run::*Field>
static int addBits(zub_run *r, const char *, int bits) {
    r->*Field |= bits;
    return GO_ON;
}

static int addPath(zub_run *r, const char *text, int param);
static int banPath(zub_run *r, const char *text, int param);
static int action(zub_run *r, const char *text, int param);
static int scanHome(zub_run *r, const char *text, int param);
static int showHelp(zub_run *r, const char *text, int param);
static int showVersion(zub_run *r, const char *text, int param);
static int showLicense(zub_run *r, const char *text, int param);
static int stackStep(zub_run *r, const char *text, int param);
static int stackShow(zub_run *r, const char *text, int param);
static int scanInto(zub_run *r, const char *text, int param);
static int scanRelative(zub_run *r, const char *text, int param);
static int stackDrive(zub_run *r, const char *text, int param);
static int treeFileOption(zub_run *r, const char *text, int param);
static int relativeOption(zub_run *r, const char *text, int param);
static int usersOption(zub_run *r, const char *text, int param);
static int goScriptDir(zub_run *r, const char *text, int param);
static int aliasHere(zub_run *r, const char *text, int param);
static int makeDirOption(zub_run *r, const char *text, int param);
static int removeDir(zub_run *r, const char *text, int param);
static int excludePath(zub_run *r, const char *text, int param);
static int stackSize(zub_run *r, const char *text, int param);
static const Option *flagOption(const char *arg);
static const Option *valueOption(const char *prev);
static int stackOperation(zub_run *r, char kind, int n);
static int decimal(const char *text);
static void relativeTreeFile(zub_run *r, const char *value);
static int usersTreeFile(zub_run *r, const char *value, nameset *files);

/* In the order of the help; the rows without help text last. */
static const Option options[] = {
    {"-a", NULL, ARG_NONE, N_("Add current path to treefile"), addPath, NULL, 0},
    {"-aa", NULL, ARG_NONE, N_("Add current and all parent paths to treefile"), addPath, NULL, 1},
    {"-A", NULL, ARG_NEXT, N_("Add tree from <path>"), action, scanInto, 0},
    {"-b", NULL, ARG_NONE, N_("Ban current path"), banPath, NULL, 0},
    {"-c", NULL, ARG_NONE, N_("direct CD mode"), setTo<&zub_run::directCd>, NULL, 1},
    {"-d", NULL, ARG_NEXT, N_("set <drive> for stack & go files (DOS)"), NULL, stackDrive, 0},
    {"-e", NULL, ARG_NONE, N_("add current path to Extra treefile"), addPath, NULL, 2},
    {"-ee", NULL, ARG_NONE, N_("add current and all parent paths to Extra treefile"), addPath, NULL,
     3},
    {"-E", NULL, ARG_NEXT, N_("add tree from <path> to Extra treefile"), action, scanInto, 1},
    {"-f", NULL, ARG_NEXT, N_("use extra treeFile"), NULL, treeFileOption, 1},
    {"+f", NULL, ARG_NEXT, N_("add extra treeFile"), NULL, treeFileOption, 0},
    {"-g", NULL, ARG_NONE, N_("Graphics"), addBits<&zub_run::graphicsFlags>, NULL, GFX_BROWSE},
    {"-ga", NULL, ARG_NONE, N_("Graphics, alternative navigation"),
     addBits<&zub_run::graphicsFlags>, NULL, GFX_BROWSE | GFX_ALTNAV},
    {"-gc", NULL, ARG_NONE, N_("Graphics, centered"), addBits<&zub_run::graphicsFlags>, NULL,
     GFX_BROWSE | GFX_CENTER},
    {"-gd", NULL, ARG_NONE, N_("Graphics, dump tree"), addBits<&zub_run::graphicsFlags>, NULL,
     GFX_BROWSE | GFX_DUMP},
    {"-G", NULL, ARG_NEXT, N_("set path Go-script"), NULL, goScriptDir, 0},
    {"-GN", NULL, ARG_NONE, N_("No Go-script"), setTo<&zub_run::useGoScript>, NULL, 0},
    {"-h", "--help", ARG_NONE, N_("show this Help"), showHelp, NULL, ZUB_END_DONE},
    {"-i", NULL, ARG_NONE, N_("Ignore case"), setTo<&zub_run::ignoreCase>, NULL, 1},
    {"+i", NULL, ARG_NONE, N_("Regard case"), setTo<&zub_run::ignoreCase>, NULL, 0},
    {"-j", NULL, ARG_NONE, N_("Just go mode"), setTo<&zub_run::justGo>, NULL, 1},
    {"-K", NULL, ARG_NONE, N_("Colors"), addBits<&zub_run::graphicsFlags>, NULL, GFX_COLOR},
    {"-k", NULL, ARG_NONE, N_("Keep paths"), setTo<&zub_run::keepPaths>, NULL, 1},
    {"-l", NULL, ARG_NEXT, N_("aLias current directory"), NULL, aliasHere, 0},
    {"-L", NULL, ARG_NONE, N_("print software License"), showLicense, NULL, 0},
    {"-m", NULL, ARG_NEXT, N_("Make <dir>, add to treefile"), action, makeDirOption, 0},
    {"-M", NULL, ARG_NEXT, N_("Make <dir>, add to extra treefile"), action, makeDirOption, 1},
    {"-n", NULL, ARG_NEXT, N_("use relative treefile in <path>"), NULL, relativeOption, 1},
    {"+n", NULL, ARG_NEXT, N_("add relative treefile in <path>"), NULL, relativeOption, 0},
    {"-N", NULL, ARG_NONE, N_("use Numbers"), setTo<&zub_run::useNumbers>, NULL, 1},
    {"-o", NULL, ARG_NONE, N_("use stdOut"), addBits<&zub_run::stdoutFlags>, NULL, OUT_STDOUT},
    {"-od", NULL, ARG_NONE, N_("dump matches"), addBits<&zub_run::stdoutFlags>, NULL,
     OUT_STDOUT | OUT_DUMP},
    {"-p", NULL, ARG_NONE, N_("Pick from the list, even for a clear favourite"),
     setTo<&zub_run::alwaysAsk>, NULL, 1},
    {"-q", NULL, ARG_NONE, N_("Quieter operation"), setTo<&zub_run::quiet>, NULL, 1},
    {"-r", NULL, ARG_NEXT, N_("Remove <dir>"), action, removeDir, 0},
    {"-rmtree", NULL, ARG_NEXT, N_("Remove <dir> recursive"), action, removeDir, 1},
    {"-s", NULL, ARG_NONE, N_("Scan disk from $HOME"), scanHome, NULL, 0},
    {"-S", NULL, ARG_NEXT, N_("Scan disk from <path>"), action, scanInto, 2},
    {"+S", NULL, ARG_NEXT, N_("Scan disk from <path>, create relative treefile"), action,
     scanRelative, 0},
    {"-u", NULL, ARG_NEXT, N_("use <user> treefile"), NULL, usersOption, 1},
    {"+u", NULL, ARG_NEXT, N_("add <user> treefile"), NULL, usersOption, 0},
    {"-v", "--verbose", ARG_NONE, N_("Verbose operation"), setTo<&zub_run::verbose>, NULL, 1},
    {"-V", "--version", ARG_NONE, N_("print Version info"), showVersion, NULL, 0},
    {"-w", NULL, ARG_NONE, N_("Wild matching only"), setTo<&zub_run::wildOnly>, NULL, 1},
    {"-x", NULL, ARG_NEXT_ANY, N_("eXclude <path> during disk scan"), NULL, excludePath, 0},
    {"-xf", NULL, ARG_NEXT_ANY, N_("eXclude paths from <file>"), NULL, excludePath, 1},
    {"-z", NULL, ARG_NEXT, N_("set max stack siZe"), NULL, stackSize, 0},
    {"-", NULL, ARG_NONE, N_("Push dir (# times)"), stackStep, NULL, '-'},
    {"+", NULL, ARG_NONE, N_("Pop dir (# times)"), stackStep, NULL, '+'},
    {"=", NULL, ARG_NONE, N_("Show stack"), stackShow, NULL, 0},
    /* Spellings kept for old habits. */
    {"-B", NULL, ARG_NONE, NULL, banPath, NULL, 0},
    {"-C", NULL, ARG_NONE, NULL, setTo<&zub_run::directCd>, NULL, 1},
};

static const size_t optionCount = sizeof options / sizeof options[0];

/* A decimal number as atoi reads it, kept within int so that huge counts are no fault. */
static int decimal(const char *text) {
    long long n = strtoll(text, NULL, 10);
    if (n > INT_MAX) return INT_MAX;
    if (n < INT_MIN) return INT_MIN;
    return (int)n;
}

int zub_parse_args(zub_run *r, int argc, char **argv) {
    for (int i = 1; i < argc; i++) {
        const char *arg = argv[i];
        int result = GO_ON;
        if (arg[0] == '-' || arg[0] == '+' || arg[0] == '=') {
            const Option *o = flagOption(arg);
            if (o == NULL && arg[0] == '-')
                result = showHelp(r, arg, ZUB_END_BADARG);
            else if (o != NULL && o->onFlag != NULL)
                result = o->onFlag(r, arg, o->param);
        } else {
            /* The program's own name never counts as an option. */
            const Option *o = valueOption(i > 1 ? argv[i - 1] : "");
            if (o != NULL) {
                result = o->onValue(r, arg, o->param);
            } else {
                textCopy(r->dirArg, arg, DD_MAXPATH);
                zub_fixpath(r->dirArg, DD_MAXPATH);
            }
        }
        if (result != GO_ON) return result;
    }
    return GO_ON;
}

/* The row of an argument that starts with '-', '+' or '='; NULL when none is. */
static const Option *flagOption(const char *arg) {
    /* "=", and "-" or "+" alone or with a count, are the stack's rows. */
    const char *exact = NULL;
    if (arg[0] == '=')
        exact = "=";
    else if (arg[1] == '\0' || isdigit((unsigned char)arg[1]))
        exact = arg[0] == '-' ? "-" : "+";
    int isLong = arg[0] == '-' && arg[1] == '-';
    const Option *best = NULL;
    size_t bestLen = 0;
    for (size_t i = 0; i < optionCount; i++) {
        const Option *o = &options[i];
        size_t len = strlen(o->name);
        int hit;
        if (exact)
            hit = strcmp(o->name, exact) == 0;
        else if (isLong)
            hit = o->longName != NULL && strcmp(o->longName, arg) == 0;
        else
            hit = len >= 2 && strncmp(o->name, arg, len) == 0;
        if (hit && len > bestLen) best = o, bestLen = len;
    }
    return best;
}

/* The value option that prev names, or NULL when prev takes no value. */
static const Option *valueOption(const char *prev) {
    const Option *best = NULL;
    size_t bestLen = 0;
    for (size_t i = 0; i < optionCount; i++) {
        const Option *o = &options[i];
        size_t len = strlen(o->name);
        int hit = (o->arg == ARG_NEXT && strcmp(o->name, prev) == 0) ||
                  (o->arg == ARG_NEXT_ANY && strncmp(o->name, prev, len) == 0);
        if (hit && len > bestLen) best = o, bestLen = len;
    }
    return best;
}

void print_options_help(void) {
    print_usage();
    printf("%s", _("options:\n"));
    for (size_t i = 0; i < optionCount; i++) {
        const Option *o = &options[i];
        if (o->help == NULL) continue;
        char names[32];
        snprintf(names, sizeof names, "%s%s%s", o->name, o->longName ? ", " : "",
                 o->longName ? o->longName : "");
        printf("  %-15s%s\n", names, _(o->help));
    }
}

/* ---- the options' handlers ---- */

/* param: bit 1 the extra tree file, bit 0 the parent paths too. */
static int addPath(zub_run *r, const char *, int param) {
    if (addCurPathToFile(param & 2 ? r->extraFile : r->treeFile, &r->homeFromEnv, &r->home,
                         param & 1) != 0)
        r->actionFailed = 1;
    r->actionTaken = 1;
    return GO_ON;
}

static int banPath(zub_run *r, const char *, int) {
    if (addCurPathToFile(r->banFile, &r->homeFromEnv, &r->home, 0) != 0) r->actionFailed = 1;
    r->actionTaken = 1;
    return GO_ON;
}

/* An option whose value acts: without a value the run still counts as one that acted. */
static int action(zub_run *r, const char *, int) {
    r->actionTaken = 1;
    return GO_ON;
}

static int scanHome(zub_run *r, const char *, int) {
    if (scanDisk(r->homeDir, r->treeFile, 0, 0, &r->homeFromEnv, scanExcludes(r), &r->scan) != 0)
        r->actionFailed = 1;
    r->actionTaken = 1;
    return GO_ON;
}

/* ending: ZUB_END_DONE when the help was asked for, ZUB_END_BADARG for an unknown option. */
static int showHelp(zub_run *, const char *, int ending) {
    print_options_help();
    return ending;
}

static int showVersion(zub_run *r, const char *, int) {
    version_files files = {};
    for (int i = 0; i < r->settings.readCount; i++)
        files.settings[files.settingsCount++] = r->settings.read[i];
    char exclude[DD_MAXPATH];
    files.exclude = scanExcludeFile(r, exclude);
    if (strcmp(r->dataDir, r->homeDir) != 0) files.dataDir = r->dataDir;
    print_version(r->localeDir, &files);
    print_watch_status(r->cacheDir, r->treeFile);
    return ZUB_END_DONE;
}

static int showLicense(zub_run *, const char *, int) {
    print_license();
    return ZUB_END_DONE;
}

/* "-" or "+" with an optional count: kind is the row's sign. */
static int stackStep(zub_run *r, const char *text, int kind) {
    return stackOperation(r, (char)kind, text[1] == '\0' ? 1 : decimal(text + 1));
}

static int stackShow(zub_run *r, const char *, int) { return stackOperation(r, '=', 0); }

/* param: 0 -A (added to the tree file), 1 -E (added to the extra one), 2 -S (a new tree file). */
static int scanInto(zub_run *r, const char *value, int param) {
    textCopy(r->scanDir, value, DD_MAXPATH);
    if (scanDisk(r->scanDir, param == 1 ? r->extraFile : r->treeFile, 0, param != 2,
                 &r->homeFromEnv, scanExcludes(r), &r->scan) != 0)
        r->actionFailed = 1;
    return GO_ON;
}

static int scanRelative(zub_run *r, const char *value, int) {
    textCopy(r->scanDir, value, DD_MAXPATH);
    char first[1013];
    textCopy(first, r->scanDir, sizeof first); /* at most 1012 characters */
    joinText(r->treeFile, first, "/rtdata.zub");
    if (scanDisk(r->scanDir, r->treeFile, 1, 0, &r->homeFromEnv, scanExcludes(r), &r->scan) != 0)
        r->actionFailed = 1;
    r->treeFileRelative = 1;
    return GO_ON;
}

static int stackDrive(zub_run *r, const char *value, int) {
    /* An empty value would leave no stack file name at all. */
    if (!r->stackLoaded && value[0] != '\0') r->stackFile[0] = value[0];
    return GO_ON;
}

/* only: the default tree file is not searched (-f), or still is (+f); the same below. */
static int treeFileOption(zub_run *r, const char *value, int only) {
    addToNamesetArray(textNew(value), r->extraFiles);
    if (only) r->useDefaultTree = 0;
    return GO_ON;
}

static int relativeOption(zub_run *r, const char *value, int only) {
    relativeTreeFile(r, value);
    if (only) r->useDefaultTree = 0;
    return GO_ON;
}

static int usersOption(zub_run *r, const char *value, int only) {
    if (usersTreeFile(r, value, r->extraFiles) != 0) return ZUB_END_TOOLONG;
    if (only) r->useDefaultTree = 0;
    return GO_ON;
}

static int goScriptDir(zub_run *r, const char *value, int) {
    char buf[DD_MAXPATH];
    textCopy(buf, value, DD_MAXPATH);
    zub_fixpath(buf, DD_MAXPATH);
    if (joinText(r->goFile, buf, "/zubgo.cmd") != 0)
        fprintf(stderr, _("Zub: error: Value of option -G is too long: %s\n"),
                showname(stderr, value));
    return GO_ON;
}

static int aliasHere(zub_run *r, const char *value, int) {
    return writeAlias(value, r->aliasFile, &r->homeFromEnv, &r->home) == 0 ? ZUB_END_DONE
                                                                           : ZUB_END_UNCHANGED;
}

/* extra: the new directory goes into the extra tree file. */
static int makeDirOption(zub_run *r, const char *value, int extra) {
    char buf[DD_MAXPATH];
    textCopy(buf, value, DD_MAXPATH);
    if (makeDir(buf, extra ? r->extraFile : r->treeFile, &r->homeFromEnv, &r->home) != 0)
        r->actionFailed = 1;
    return GO_ON;
}

static int removeDir(zub_run *r, const char *value, int recursive) {
    char buf[DD_MAXPATH];
    textCopy(buf, value, DD_MAXPATH);
    if (deleteDir(buf, r->treeFile, recursive, &r->homeFromEnv, &r->home) != 0) r->actionFailed = 1;
    return GO_ON;
}

/* fromFile: the value names a file of paths to exclude (-xf). */
static int excludePath(zub_run *r, const char *value, int fromFile) {
    char buf[DD_MAXPATH];
    textCopy(buf, value, DD_MAXPATH);
    zub_fixpath(buf, DD_MAXPATH);
    if (fromFile) {
        read_treefile(buf, r->excludeList, 0);
        r->excludeGiven = 1;
    } else
        addToNamesetArray(textNew(buf), r->excludeList);
    return GO_ON;
}

static int stackSize(zub_run *r, const char *value, int) {
    if (!r->stackLoaded) ZubStackSetMaxsize(decimal(value), r->stack);
    return GO_ON;
}

static void relativeTreeFile(zub_run *r, const char *value) {
    char buf[DD_MAXPATH];
    textCopy(buf, value, DD_MAXPATH);
    zub_fixpath(buf, DD_MAXPATH);
    changeDisk(buf, &r->changedDrive, r->driveSpec, &r->homeFromEnv);
    if (zub_is_directory(buf)) {
        if (joinText(buf, buf, "/rtdata.zub") != 0) {
            fprintf(stderr, _("Zub: error: Path of relative treefile is too long: %s\n"),
                    showname(stderr, buf));
            return;
        }
        zub_fixpath(buf, DD_MAXPATH);
    }
    addToNamesetArray(textNew(buf), r->relativeFiles);
}

/* 0, or -1 (reported) when the name does not fit in a path. */
static int usersTreeFile(zub_run *r, const char *value, nameset *files) {
    const char *base = strcmp(value, "root") == 0 ? "/" : r->usersHome;
    char name[DD_MAXPATH];
    if (joinText(name, base, "/") != 0 || joinText(name, name, value) != 0 ||
        joinText(name, name, "/treedata.zub") != 0) {
        fputs(_("Zub: error: Value of environment variable ZUBUSERSHOME is too long.\n"), stderr);
        return -1;
    }
    addToNamesetArray(textNew(name), files);
    return 0;
}

/* kind is '-' (push: back), '+' (pop: forward) or '=' (show and choose). */
static int stackOperation(zub_run *r, char kind, int n) {
    if (!r->stackLoaded) stack_read(r->stack, r->stackFile);
    r->stackLoaded = 1;
    const char *dir = NULL;
    if (kind == '-') {
        dir = stack_push(r->stack, n);
    } else if (kind == '+') {
        dir = stack_pop(r->stack, n);
    } else {
        int i = stack_print(r->stack, r->useNumbers, r->stdoutFlags);
        if (i < 0) return r->stdoutFlags & OUT_DUMP ? ZUB_END_DONE : ZUB_END_UNCHANGED;
        dir = elementAtZubStackDir(i, r->stack);
    }
    if (dir) {
        textCopy(r->stackResult, dir, DD_MAXPATH);
        stack_write(r->stack, r->stackFile);
        r->stackChosen = 1;
    }
    return GO_ON;
}
