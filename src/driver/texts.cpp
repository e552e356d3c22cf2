/* The fixed texts of -h, -V and -L: the usage (the option lines come from the option
 * table), the version report, the licence.
 * Each piece is one catalogue message, so a translation replaces it whole. */
#include "driver/texts.h"

#include <stdio.h>

#include "base/langinfo.h"
#include "base/showname.h"
#include "core/common.h"
#include "screens/screeninfo.h"
#include "zub_config.h"

void print_usage(void) {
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
}

void print_version(const char *localeDir, const version_files *files) {
    printf(_("zub %s (%s) - Tarnwick\n"), ZUB_VERSION, ZUB_VERSION_DATE);
    printf("%s", _("Chdir for Dos and Unix.\n\n"));
    printf("%s", _("Interface: "));
    printf(_("ncurses version %s\n"), zub_curses_version());
    printf("%s", _("Native language support included.\n"));
    printf(_("LOCALEDIR=%s\n"), localeDir ? localeDir : "");
    printf(_("Current locale uses %s encoding.\n"), zub::nl_langinfo(CODESET));
    /* The build links the wide-character curses and lays names out by display width. */
    printf("%s", _("With Unicode support.\n"));
    /* Said only when there is such a file: a run without any reports as it always did. */
    for (int i = 0; files && i < files->settingsCount; i++)
        printf(_("Settings file: %s\n"), showname(stdout, files->settings[i]));
    if (files && files->exclude) printf(_("Exclude file: %s\n"), showname(stdout, files->exclude));
    if (files && files->dataDir)
        printf(_("Data directory: %s\n"), showname(stdout, files->dataDir));
    printf("\n");
    printf("%s", _("Download the latest executables and sources from:\n"));
    printf("%s\n", ZUB_HOMEPAGE);
}

void print_license(void) {
    printf(_("zub %s (%s) - Tarnwick\n"), ZUB_VERSION, ZUB_VERSION_DATE);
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
