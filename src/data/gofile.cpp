/* The go script in the format the shell functions read: "@echo off", the drive line when
 * the drive changed, then "cd" or "pushd" with the quoted path; or a single newline. */
#include "data/gofile.h"

#include <stdio.h>
#include <string.h>

#include "base/showname.h"
#include "base/zubdir.h"
#include "core/common.h"
#include "data/gopath.h"
#include "data/safefile.h"

static int unsafeQuoted(const char *quoted);
static int quotingCuts(const char *raw);
static FILE *openGoFile(const char *goFile);

void quoteString(char *path) {
    char out[DD_MAXPATH];
    int pos = 1;
    out[0] = '"';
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
        if (quoted[i] == '"' && i != 0 && i != len - 1) return 1;
    }
    return 0;
}

/* 1 when quoteString would drop the end of raw: the cut path could name another directory. */
static int quotingCuts(const char *raw) {
    int pos = 1;
    for (const char *in = raw ? raw : ""; *in; in++) {
        if (pos > 1020) return 1;
        pos += *in == '%' ? 2 : 1;
    }
    return 0;
}

/* The go script opened for writing, or NULL reported. */
static FILE *openGoFile(const char *goFile) {
    FILE *f = zub_fopen_write(goFile);
    if (!f)
        fprintf(stderr, _("Zub: error: Write access to file %s denied.\n"),
                showname(stderr, goFile));
    return f;
}

int writeGoFile(const char *goFile, int *changedDrive, const char *driveSpec,
                const char *quotedPath, const char *rawPath, int useGoScript, int rawWanted) {
    if (!useGoScript) return 0;
    zub_make_file_dir(goFile);
    FILE *f = openGoFile(goFile);
    if (!f) return -1;
    int held = 1;
    if (unsafeQuoted(quotedPath) || gopath_has_backslash(rawPath) || quotingCuts(rawPath)) {
        fputs("\n", f);
        held = rawWanted;
    } else {
        fputs("@echo off\n", f);
        if (*changedDrive == 1) fprintf(f, "%s\n", driveSpec);
        if (strncmp(quotedPath, "\"\\\\", 3) == 0)
            fprintf(f, "pushd %s\n", quotedPath);
        else
            fprintf(f, "cd %s\n", quotedPath);
    }
    if (fclose(f) != 0) {
        fprintf(stderr, _("Zub: error: Write access to file %s denied.\n"),
                showname(stderr, goFile));
        return -1;
    }
    /* A raw path that did not get there leaves whatever was there before. */
    if (gopath_write(goFile, rawPath, rawWanted) != 0) return -1;
    if (!held) {
        /* The shell would stay where it is while the arrow line says otherwise. */
        fputs(_("Zub: error: The go script cannot hold the name of this directory;\n"
                "Zub: the shell stays where it is.\n"),
              stderr);
        return -1;
    }
    return 0;
}

int empty_zubgo(const char *goFile, int useGoScript, int rawWanted) {
    if (!useGoScript) return 0;
    FILE *f = openGoFile(goFile);
    if (!f) return -1;
    fputs("\n", f);
    if (fclose(f) != 0) {
        fprintf(stderr, _("Zub: error: Write access to file %s denied.\n"),
                showname(stderr, goFile));
        return -1;
    }
    return gopath_write(goFile, "", rawWanted) == 0 ? 0 : -1;
}
