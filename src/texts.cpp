/* The fixed texts of -h, -V and -L: usage and options, the version report, the licence.
 * Each piece is one catalogue message, so a translation replaces it whole. */
#include "texts.h"

#include <curses.h>
#include <stdio.h>

#include "common.h"
#include "langinfo.h"
#include "zub_config.h"

// Writes the fixed texts to standard output through three functions that share no state, so they
// can be called in any order. Each looks its texts up with _() at the time of the call, so the
// language must be chosen before then. Texts with values to fill in serve as the printf format
// themselves, and a translation must keep their %s fields in number and order. Texts without
// values go through "%s", so a percent sign in a translation is printed as it stands.
void print_help(void) {
    // The version and the date fill the two %s fields of the first line; the rest of the usage
    // text belongs to the same format, so a literal percent sign added here would have to be
    // written %%.
    printf(_("zub  %s  (%s) - Tarnwick\n"
             "Usage: zub [-a[a]] [-A <path>] [-b] [-c] [-d <drive>] [-e[e]] [-E <path>]\n"
             "       [-f <treefile>] [-g[a|d]] [-G <path>] [-h] [-i] [-j] [-k] [-l <alias>]\n"
             "       [-[m|M] <dir>] [-n <path>] [-N] [-o[d]] [-q] [-[r|rmtree] <dir>] [-s]\n"
             "       [-S <path>] [-t] [-u <user>] [-v] [-V] [-w] [-x <path>] [-xf <file>]\n"
             "       [-z #] [-[#]] [+[#]] [=] [drive:][dir]\n"
             "\n"
             "  [dir]   (partial) name of directory to change to.\n"
             "          Wildcards *, ? and [SET] are supported!\n"
             "\n"),
           ZUB_VERSION, ZUB_VERSION_DATE);
    /* One message: translators align the columns themselves. */
    printf("%s", _("options:\n"
                   "  -a             Add current path to treefile\n"
                   "  -aa            Add current and all parent paths to treefile\n"
                   "  -A             Add tree from <path>\n"
                   "  -b             Ban current path\n"
                   "  -c             direct CD mode\n"
                   "  -d             set <drive> for stack & go files (DOS)\n"
                   "  -e             add current path to Extra treefile\n"
                   "  -ee            add current and all parent paths to Extra treefile\n"
                   "  -E             add tree from <path> to Extra treefile\n"
                   "  -f             use extra treeFile\n"
                   "  +f             add extra treeFile\n"
                   "  -g             Graphics\n"
                   "  -ga            Graphics, alternative navigation\n"
                   "  -gc            Graphics, centered\n"
                   "  -gd            Graphics, dump tree\n"
                   "  -G             set path Go-script\n"
                   "  -GN            No Go-script\n"
                   "  -h, --help     show this Help\n"
                   "  -i             Ignore case\n"
                   "  +i             Regard case\n"
                   "  -j             Just go mode\n"
                   "  -K             Colors\n"
                   "  -k             Keep paths\n"
                   "  -l             aLias current directory\n"
                   "  -L             print software License\n"
                   "  -m             Make <dir>, add to treefile\n"
                   "  -M             Make <dir>, add to extra treefile\n"
                   "  -n             use relative treefile in <path>\n"
                   "  +n             add relative treefile in <path>\n"
                   "  -N             use Numbers\n"
                   "  -o             use stdOut\n"
                   "  -od            dump matches\n"
                   "  -q             Quieter operation\n"
                   "  -r             Remove <dir>\n"
                   "  -rmtree        Remove <dir> recursive\n"
                   "  -s             Scan disk from $HOME\n"
                   "  -S             Scan disk from <path>\n"
                   "  +S             Scan disk from <path>, create relative treefile\n"
                   "  -u             use <user> treefile\n"
                   "  +u             add <user> treefile\n"
                   "  -v, --verbose  Verbose operation\n"
                   "  -V, --version  print Version info\n"
                   "  -w             Wild matching only\n"
                   "  -x             eXclude <path> during disk scan\n"
                   "  -xf            eXclude paths from <file>\n"
                   "  -z             set max stack siZe\n"
                   "  -              Push dir (# times)\n"
                   "  +              Pop dir (# times)\n"
                   "  =              Show stack\n"));
}

// Builds the report from short messages printed in order, some of which are only part of a line.
// localeDir may be NULL.
void print_version(const char *localeDir) {
    // The same format string opens print_license, so one catalogue entry serves both. The heading
    // in print_help has different spacing and is an entry of its own.
    printf(_("zub %s (%s) - Tarnwick\n"), ZUB_VERSION, ZUB_VERSION_DATE);
    printf("%s", _("Chdir for Dos and Unix.\n\n"));
    // Ends without a line break: the next message completes the line, as in "Interface: ncurses
    // version 6.4", so nothing may be printed between the two.
    printf("%s", _("Interface: "));
    // NCURSES_VERSION is a string constant from curses.h, fixed at compile time; no screen has to
    // be opened to report it.
    printf(_("ncurses version %s\n"), NCURSES_VERSION);
    printf("%s", _("Native language support included.\n"));
    // A NULL directory is shown as an empty value, "LOCALEDIR=", because printf must not be given
    // a null pointer for %s.
    printf(_("LOCALEDIR=%s\n"), localeDir ? localeDir : "");
    // Unlike the curses version, the encoding name is asked for at run time.
    printf(_("Current locale uses %s encoding.\n"), zub::nl_langinfo(CODESET));
    /* The build links the wide-character curses and lays names out by display width. */
    printf("%s", _("With Unicode support.\n"));
    printf("\n");
    printf("%s", _("Download the latest executables and sources from:\n"));
    // The address stays outside the catalogue, so it is the same in every language.
    printf("%s\n", ZUB_HOMEPAGE);
}

// Prints the version heading first, then the whole licence text as one message.
void print_license(void) {
    printf(_("zub %s (%s) - Tarnwick\n"), ZUB_VERSION, ZUB_VERSION_DATE);
    // The leading line break in the message leaves an empty line below the heading; a translation
    // has to keep it for the same layout.
    printf("%s",
           _("\n"
             "Copyright (c) 2026 The zub developers.\n"
             "\n"
             "zub is free software under the MIT licence. You may use, copy, change, merge,\n"
             "publish, distribute, sublicense and sell copies of it, as long as the copyright\n"
             "notice and the permission notice go with every copy or substantial part.\n"
             "\n"
             "It comes with NO WARRANTY of any kind, express or implied; the authors are not\n"
             "liable for any claim or damage arising from its use. The LICENSE file that comes\n"
             "with the sources gives the full terms.\n"
             "\n"
             "Written by the zub developers.\n"));
}
