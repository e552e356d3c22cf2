/* The argument loop: each argument once, from left to right. Settings change the run
 * state for the road; actions (scans, edits, aliases, stack steps) run at once with the
 * state of that moment; a few options print a text and end the run. */
#include "options.h"

#include <ctype.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "Text.h"
#include "alias.h"
#include "direnum.h"
#include "scanner.h"
#include "stack.h"
#include "texts.h"
#include "treeedit.h"
#include "treesearch.h"
#include "wfixpath.h"
#include "zubdir.h"

// Options and their values are handled in separate passes of the loop: dashOption acts on the
// option itself, and when a later argument does not begin with '-', '+' or '=', optionValue looks
// back at the argument before it to decide what the value means. Both write into the shared
// zub_run, so an action sees just the settings made to its left. The stack forms go to
// stackOperation, which loads the stack on first use. Any result other than ZUB_ARGS_ROAD stops
// the loop, leaving the remaining arguments unread.
static enum zub_args_result dashOption(zub_run *r, const char *arg);
static enum zub_args_result optionValue(zub_run *r, const char *prev, const char *value);
static enum zub_args_result stackOperation(zub_run *r, char kind, int n);
static int decimal(const char *text);
static void relativeTreeFile(zub_run *r, const char *value);
static enum zub_args_result usersTreeFile(zub_run *r, const char *value, nameset *files);

/* A decimal number as atoi reads it, kept within int so that huge counts are no fault. */
static int decimal(const char *text) {
    // Text without digits gives 0 and trailing text is ignored, so "12abc" is 12. strtoll stops at
    // the long long limits on overflow, so even a longer number still reaches the clamps below.
    long long n = strtoll(text, NULL, 10);
    if (n > INT_MAX) return INT_MAX;
    if (n < INT_MIN) return INT_MIN;
    return (int)n;
}

// Returns ZUB_ARGS_ROAD once every argument is handled, otherwise the first result that ends the
// run. Actions already carried out by then stay done.
enum zub_args_result zub_parse_args(zub_run *r, int argc, char **argv) {
    for (int i = 1; i < argc; i++) {
        const char *arg = argv[i];
        enum zub_args_result result = ZUB_ARGS_ROAD;
        if (arg[0] == '-') {
            result = dashOption(r, arg);
        } else if (arg[0] == '+') {
            // "+3" pops three steps and a bare "+" pops one. "+f", "+n" and "+u" match nothing
            // here, because their work waits for the value that follows. The cast matters: isdigit
            // is undefined for negative char values.
            if (isdigit((unsigned char)arg[1]))
                result = stackOperation(r, '+', decimal(arg + 1));
            else if (arg[1] == '\0')
                result = stackOperation(r, '+', 1);
            else if (arg[1] == 'S')
                r->actionTaken = 1;
            else if (arg[1] == 'i')
                r->ignoreCase = 0;
        } else if (arg[0] == '=') {
            // The count is unused for '='; the entry comes from what stack_print returns.
            result = stackOperation(r, '=', 0);
        } else {
            /* The program's own name never counts as an option. */
            result = optionValue(r, i > 1 ? argv[i - 1] : "", arg);
        }
        if (result != ZUB_ARGS_ROAD) return result;
    }
    return ZUB_ARGS_ROAD;
}

static enum zub_args_result dashOption(zub_run *r, const char *arg) {
    char c = arg[1];
    // A bare "-" pushes one step, just as "-1" does.
    if (c == '\0') return stackOperation(r, '-', 1);
    if (isdigit((unsigned char)c)) return stackOperation(r, '-', decimal(arg + 1));
    switch (c) {
        case '-':
            // Long options must match in full; any other text after "--" prints the help and ends
            // the run.
            if (strcmp(arg, "--version") == 0) {
                print_version(r->localeDir);
                return ZUB_ARGS_ABORT;
            }
            if (strcmp(arg, "--verbose") == 0) {
                r->verbose = 1;
                return ZUB_ARGS_ROAD;
            }
            print_help();
            return ZUB_ARGS_ABORT;
        case 'a':
            // The last argument is 1 for "-aa" and 0 for "-a"; "-ee" and "-e" differ in the same
            // way below.
            addCurPathToFile(r->treeFile, &r->homeFromEnv, arg[2] == 'a');
            r->actionTaken = 1;
            break;
        case 'A':
        case 'E':
        case 'm':
        case 'M':
        case 'r':
        case 'S':
            // Marks the run as having acted as soon as the option is seen. The work itself is done
            // in optionValue when the value arrives, so the mark is set even if no value follows.
            r->actionTaken = 1;
            break;
        case 'b':
        case 'B':
            addCurPathToFile(r->banFile, &r->homeFromEnv, 0);
            r->actionTaken = 1;
            break;
        case 'c':
        case 'C':
            r->directCd = 1;
            break;
        case 'e':
            addCurPathToFile(r->extraFile, &r->homeFromEnv, arg[2] == 'e');
            r->actionTaken = 1;
            break;
        case 'g':
            // One suffix letter is looked at, so "-gd" sets browse and dump, while "-gda" sets no
            // more than that. Flags accumulate: "-gd -gc" gives browse, dump and center.
            r->graphicsFlags |= GFX_BROWSE;
            if (arg[2] == 'd') r->graphicsFlags |= GFX_DUMP;
            if (arg[2] == 'a') r->graphicsFlags |= GFX_ALTNAV;
            if (arg[2] == 'c') r->graphicsFlags |= GFX_CENTER;
            break;
        case 'G':
            // Plain "-G" changes nothing yet; its value becomes the directory of goFile in
            // optionValue.
            if (arg[2] == 'N') r->useGoScript = 0;
            break;
        case 'i':
            r->ignoreCase = 1;
            break;
        case 'j':
            r->justGo = 1;
            break;
        case 'k':
            r->keepPaths = 1;
            break;
        case 'K':
            r->graphicsFlags |= GFX_COLOR;
            break;
        case 'L':
            print_license();
            return ZUB_ARGS_ABORT;
        case 'N':
            r->useNumbers = 1;
            break;
        case 'o':
            r->stdoutFlags |= OUT_STDOUT;
            if (arg[2] == 'd') r->stdoutFlags |= OUT_DUMP;
            break;
        case 'q':
            r->quiet = 1;
            break;
        case 's':
            // Uses the exclude list as it stands now, so "-x dir -s" passes dir to the scan and
            // "-s -x dir" does not.
            scanDisk(r->homeDir, r->treeFile, 0, 0, &r->homeFromEnv, r->excludeList);
            r->actionTaken = 1;
            break;
        case 'v':
            r->verbose = 1;
            break;
        case 'V':
            print_version(r->localeDir);
            return ZUB_ARGS_ABORT;
        case 'w':
            r->wildOnly = 1;
            break;
        case 'd': /* these take the next argument as their value */
        case 'f':
        case 'l':
        case 'n':
        case 'u':
        case 'x':
        case 'z':
            break;
        default: /* -h and every letter not listed */
            print_help();
            return ZUB_ARGS_ABORT;
    }
    return ZUB_ARGS_ROAD;
}

// prev is the raw preceding argument, compared in full except for the "-x" prefix. A value after
// an option that takes none, as in "-v src", therefore falls through to the last branch and
// becomes dirArg.
static enum zub_args_result optionValue(zub_run *r, const char *prev, const char *value) {
    char buf[DD_MAXPATH];
    if (strcmp(prev, "-l") == 0) {
        writeAlias(value, r->aliasFile, &r->homeFromEnv);
        // Writing an alias ends the run, so settings meant to affect it must come before "-l".
        return ZUB_ARGS_ABORT;
    }
    if (strcmp(prev, "-f") == 0) {
        addToNamesetArray(textNew(value), r->extraFiles);
        // The '-' forms of f, n and u turn the default tree off; the '+' forms add a file and
        // leave that flag alone. A "+f" after "-f" does not turn it back on.
        r->useDefaultTree = 0;
    } else if (strncmp(prev, "-x", 2) == 0) {
        textCopy(buf, value, DD_MAXPATH);
        zub_fixpath(buf, DD_MAXPATH);
        // "-xf" names a file whose entries are read into the exclude list; the other "-x" forms
        // add the path itself.
        if (prev[2] == 'f')
            read_treefile(buf, r->excludeList, 0);
        else
            addToNamesetArray(textNew(buf), r->excludeList);
    } else if (strcmp(prev, "+f") == 0) {
        addToNamesetArray(textNew(value), r->extraFiles);
    } else if (strcmp(prev, "-n") == 0) {
        relativeTreeFile(r, value);
        r->useDefaultTree = 0;
    } else if (strcmp(prev, "+n") == 0) {
        relativeTreeFile(r, value);
    } else if (strcmp(prev, "-u") == 0) {
        if (usersTreeFile(r, value, r->extraFiles) != ZUB_ARGS_ROAD) return ZUB_ARGS_EXIT1;
        r->useDefaultTree = 0;
    } else if (strcmp(prev, "+u") == 0) {
        if (usersTreeFile(r, value, r->extraFiles) != ZUB_ARGS_ROAD) return ZUB_ARGS_EXIT1;
    } else if (strcmp(prev, "-d") == 0) {
        /* An empty value would leave no stack file name at all. */
        if (!r->stackLoaded && value[0] != '\0') r->stackFile[0] = value[0];
    } else if (strcmp(prev, "-S") == 0) {
        textCopy(r->scanDir, value, DD_MAXPATH);
        scanDisk(r->scanDir, r->treeFile, 0, 0, &r->homeFromEnv, r->excludeList);
    } else if (strcmp(prev, "+S") == 0) {
        textCopy(r->scanDir, value, DD_MAXPATH);
        char first[1013];
        // The cut leaves room for the file name: 1012 characters plus the 11 of "/rtdata.zub" and
        // the terminator make 1024 bytes.
        textCopy(first, r->scanDir, sizeof first); /* at most 1012 characters */
        // Replaces treeFile for the rest of the run, so a later "-a", "-m" or "-r" works on this
        // file too.
        joinText(r->treeFile, first, "/rtdata.zub");
        scanDisk(r->scanDir, r->treeFile, 1, 0, &r->homeFromEnv, r->excludeList);
        r->treeFileRelative = 1;
    } else if (strcmp(prev, "-z") == 0) {
        // The size is taken only before the stack is loaded: "-z 20 -" applies it, "- -z 20"
        // ignores it.
        if (!r->stackLoaded) ZubStackSetMaxsize(decimal(value), r->stack);
    } else if (strcmp(prev, "-A") == 0) {
        textCopy(r->scanDir, value, DD_MAXPATH);
        scanDisk(r->scanDir, r->treeFile, 0, 1, &r->homeFromEnv, r->excludeList);
    } else if (strcmp(prev, "-E") == 0) {
        textCopy(r->scanDir, value, DD_MAXPATH);
        scanDisk(r->scanDir, r->extraFile, 0, 1, &r->homeFromEnv, r->excludeList);
    } else if (strcmp(prev, "-m") == 0) {
        textCopy(buf, value, DD_MAXPATH);
        makeDir(buf, r->treeFile, &r->homeFromEnv);
    } else if (strcmp(prev, "-M") == 0) {
        textCopy(buf, value, DD_MAXPATH);
        makeDir(buf, r->extraFile, &r->homeFromEnv);
    } else if (strcmp(prev, "-r") == 0) {
        textCopy(buf, value, DD_MAXPATH);
        deleteDir(buf, r->treeFile, 0, &r->homeFromEnv);
    } else if (strcmp(prev, "-rmtree") == 0) {
        textCopy(buf, value, DD_MAXPATH);
        deleteDir(buf, r->treeFile, 1, &r->homeFromEnv);
    } else if (strcmp(prev, "-G") == 0) {
        textCopy(buf, value, DD_MAXPATH);
        zub_fixpath(buf, DD_MAXPATH);
        // A path that is too long is reported, but parsing goes on.
        if (joinText(r->goFile, buf, "/zubgo.cmd") != 0)
            fprintf(stderr, _("Zub: error: Value of option -G is too long: %s\n"), value);
    } else {
        // When several plain arguments appear, the last one wins.
        textCopy(r->dirArg, value, DD_MAXPATH);
        zub_fixpath(r->dirArg, DD_MAXPATH);
    }
    return ZUB_ARGS_ROAD;
}

static void relativeTreeFile(zub_run *r, const char *value) {
    char buf[DD_MAXPATH];
    textCopy(buf, value, DD_MAXPATH);
    zub_fixpath(buf, DD_MAXPATH);
    changeDisk(buf, &r->changedDrive, r->driveSpec, &r->homeFromEnv);
    // A result of 0 selects the directory case: "proj" becomes "proj/rtdata.zub". Any other path
    // is taken as the tree file itself.
    if (zub_isdir(buf) == 0) {
        if (joinText(buf, buf, "/rtdata.zub") != 0) {
            fprintf(stderr, _("Zub: error: Path of relative treefile is too long: %s\n"), buf);
            return;
        }
        zub_fixpath(buf, DD_MAXPATH);
    }
    // The list outlives buf, so it is given a new string rather than the local buffer.
    addToNamesetArray(textNew(buf), r->relativeFiles);
}

static enum zub_args_result usersTreeFile(zub_run *r, const char *value, nameset *files) {
    // With usersHome "/home", "ann" gives "/home/ann/treedata.zub". "root" starts from "/" and
    // gives "//root/treedata.zub".
    const char *base = strcmp(value, "root") == 0 ? "/" : r->usersHome;
    char name[DD_MAXPATH];
    // The joins run left to right and stop at the first that does not fit, so a cut name never
    // reaches the list.
    if (joinText(name, base, "/") != 0 || joinText(name, name, value) != 0 ||
        joinText(name, name, "/treedata.zub") != 0) {
        fputs(_("Zub: error: Value of environment variable ZUBUSERSHOME is too long.\n"), stderr);
        return ZUB_ARGS_EXIT1;
    }
    addToNamesetArray(textNew(name), files);
    return ZUB_ARGS_ROAD;
}

/* kind is '-' (push: back), '+' (pop: forward) or '=' (show and choose). */
static enum zub_args_result stackOperation(zub_run *r, char kind, int n) {
    // The file is read once per run; later stack arguments continue from the stack in memory. "-d"
    // and "-z" test stackLoaded and must therefore come first.
    if (!r->stackLoaded) stack_read(r->stack, r->stackFile);
    r->stackLoaded = 1;
    const char *dir = NULL;
    if (kind == '-') {
        dir = stack_push(r->stack, n);
    } else if (kind == '+') {
        dir = stack_pop(r->stack, n);
    } else {
        int i = stack_print(r->stack, r->useNumbers, r->stdoutFlags);
        // A negative index means there is no entry to go to, and the run ends without writing the
        // stack.
        if (i < 0) return ZUB_ARGS_ABORT;
        dir = elementAtZubStackDir(i, r->stack);
    }
    // When a step yields no directory, the file and any earlier stackResult stay as they were.
    // Otherwise the stack is written after each step, so the last successful one decides the
    // result.
    if (dir) {
        textCopy(r->stackResult, dir, DD_MAXPATH);
        stack_write(r->stack, r->stackFile);
        r->stackChosen = 1;
    }
    return ZUB_ARGS_ROAD;
}
