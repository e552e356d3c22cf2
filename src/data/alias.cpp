/* Aliases: short words recorded for directories in the alias file, one "word directory"
 * line each, found by the same search as the tree data files.
 *
 * Limits: a line whose word is longer than 255 characters, or whose directory is longer
 * than 1023, is skipped whole (a cut word or directory would name something else); an
 * over-long directory is reported with the line-too-long message. A line with a word but
 * no directory adds nothing. The writer refuses a word the reader could not read back. */
#include "data/alias.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/showname.h"
#include "base/wfixpath.h"
#include "base/zubdir.h"
#include "core/common.h"
#include "data/dupindex.h"
#include "data/safefile.h"
#include "data/textline.h"
#include "records/Text.h"

enum { ALIAS_WORD_MAX = 255, ALIAS_DIR_MAX = DD_MAXPATH - 1 };

static int readWord(FILE *file, char *word, int *tooLong);
static int readDirectory(FILE *file, char *dir, int *tooLong);
static void skipLine(FILE *file);
static int validWord(const char *word);

/* Reads a white-space-delimited word after any white space; EOF when none is left. */
static int readWord(FILE *file, char *word, int *tooLong) {
    int c;
    do c = getc(file);
    while (c != EOF && isspace(c));
    if (c == EOF) return EOF;
    int n = 0;
    *tooLong = 0;
    while (c != EOF && !isspace(c)) {
        if (n < ALIAS_WORD_MAX)
            word[n++] = (char)c;
        else
            *tooLong = 1;
        c = getc(file);
    }
    word[n] = '\0';
    if (c != EOF) ungetc(c, file);
    return n;
}

/* After the spaces that follow the word, the rest of the line; returns its length. */
static int readDirectory(FILE *file, char *dir, int *tooLong) {
    int c;
    do c = getc(file);
    while (c == ' ');
    int n = 0;
    *tooLong = 0;
    while (c != EOF && c != '\n') {
        if (c != '\r') {
            if (n == ALIAS_DIR_MAX) {
                *tooLong = 1;
                skipLine(file);
                break;
            }
            dir[n++] = (char)c;
        }
        c = getc(file);
    }
    dir[n] = '\0';
    return n;
}

static void skipLine(FILE *file) {
    int c;
    do c = getc(file);
    while (c != EOF && c != '\n');
}

void scanaliasfile(const char *fragment, const char *aliasfile, nameset *perfect, nameset *wild,
                   int wildonly) {
    if (fragment == NULL || aliasfile == NULL) return;
    if (fragment[0] == '/') fragment++;
    FILE *file = zub_fopen_read(aliasfile, 0);
    if (file == NULL) return;
    char word[ALIAS_WORD_MAX + 1];
    char dir[ALIAS_DIR_MAX + 1];
    int wordTooLong, dirTooLong;
    while (readWord(file, word, &wordTooLong) != EOF) {
        if (wordTooLong) {
            skipLine(file);
            continue;
        }
        int n = readDirectory(file, dir, &dirTooLong);
        if (dirTooLong) {
            report_long_line(ALIAS_DIR_MAX);
            continue;
        }
        if (n == 0 || strcmp(word, fragment) != 0) continue;
        if (check_double_match(dir, perfect)) continue;
        addToNamesetArray(textNew(dir), wildonly ? wild : perfect);
    }
    fclose(file);
}

/* One token of at most 255 characters, so that the reader finds it again. */
static int validWord(const char *word) {
    size_t n = 0;
    for (; word[n]; n++)
        if (isspace((unsigned char)word[n])) return 0;
    return n > 0 && n <= ALIAS_WORD_MAX;
}

int writeAlias(const char *word, const char *aliasfile, int *homeFromEnv, home_spelling *home) {
    if (word == NULL || !validWord(word)) {
        fprintf(stderr, _("Zub: error: An alias must be one word of at most %d characters.\n"),
                ALIAS_WORD_MAX);
        return -1;
    }
    char dir[DD_MAXPATH];
    if (zub_getcwd(dir, DD_MAXPATH, home) == NULL) {
        fprintf(stderr, _("Zub: error: Cannot read the current directory.\n"));
        return -1;
    }
    /* A name from the disk: its backslashes are characters, not separators. */
    dir[zub_tidypath(dir, strlen(dir))] = '\0';
    rmDriveLetter(dir, homeFromEnv);
    if (zub_refuse_line_break(dir, aliasfile)) return -1;
    char *line = textNewSize((int)(strlen(word) + strlen(dir) + 3));
    int len = sprintf(line, "%s %s\n", word, dir);
    int failed = zub_append(aliasfile, line, (size_t)len) != 0;
    free(line);
    if (failed) {
        fprintf(stderr, _("Zub: error: Write access to file %s denied.\n"),
                showname(stderr, aliasfile));
        return -1;
    }
    printf(_("Zub: %s added to aliasfile %s\n"), showname(stdout, dir),
           showname(stdout, aliasfile));
    return 0;
}
