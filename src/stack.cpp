/* The directory stack: a ring of the directories the user went to, kept between runs in
 * the stack file (a "lastadded current" header line, then one path per line), stepped
 * back and forth by the stack commands and shown for choice. */
#include "stack.h"

#include <ctype.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "Text.h"
#include "common.h"
#include "display.h"
#include "safefile.h"
#include "textline.h"
#include "zubdir.h"

static int ringSize(ZubStack *stack);
static int stepTo(ZubStack *stack, long long delta);
static int readInt(FILE *file, int *value);
static void makeStackDir(const char *filename);
static int writeStack(FILE *file, ZubStack *stack);

int stack_add(ZubStack *stack, const char *path) {
    if (!stack || !path) return 0;
    int size = getSizeOfZubStackDir(stack);
    int slot = ZubStackGetLastadded(stack) + 1;
    /* ">=" and "< 0" as well as "==": a record that was never read must not index
     * outside the ring; no gap is left before the end of the array either. */
    if (slot >= ZubStackGetMaxsize(stack) || slot < 0) slot = 0;
    if (slot > size) slot = size;
    ZubStackSetLastadded(slot, stack);
    ZubStackSetCurrent(slot, stack);
    /* Storing a slot does not release the string it held. */
    char *old = slot < size ? elementAtZubStackDir(slot, stack) : NULL;
    putElementAtZubStackDir(textNew(path), slot, stack);
    free(old);
    return 0;
}

char *stack_push(ZubStack *stack, int n) {
    int slot = stepTo(stack, -(long long)n);
    return slot < 0 ? NULL : elementAtZubStackDir(slot, stack);
}

char *stack_pop(ZubStack *stack, int n) {
    int slot = stepTo(stack, n);
    return slot < 0 ? NULL : elementAtZubStackDir(slot, stack);
}

int stack_read(ZubStack *stack, const char *filename) {
    if (!stack) return 0;
    ZubStackSetLastadded(-1, stack);
    ZubStackSetCurrent(-1, stack);
    int maxsize = ZubStackGetMaxsize(stack);
    if (maxsize <= 0 || !filename) return 0;
    FILE *file = fopen(filename, "r");
    if (!file) return 0;

    int lastadded, current;
    if (!readInt(file, &lastadded) || !readInt(file, &current)) {
        fprintf(stderr, "%s", _("Zub: Error parsing stack\n"));
        fclose(file);
        return 0;
    }
    /* The rest of the header line is read as the first path when it is not empty. A read
     * error ends the loop too: it sets no end-of-file mark and would never end it. */
    char line[DD_MAXPATH];
    while (!feof(file) && !ferror(file) && getSizeOfZubStackDir(stack) < maxsize) {
        if (zub_getline(line, sizeof line, file) > 0) addToZubStackDir(textNew(line), stack);
    }
    fclose(file);

    int size = getSizeOfZubStackDir(stack);
    if (size == 0) return 0;
    if (lastadded >= size || lastadded < -1) lastadded = 0;
    if (current >= size || current < 0) current = 0;
    ZubStackSetLastadded(lastadded, stack);
    ZubStackSetCurrent(current, stack);
    return 0;
}

int stack_write(ZubStack *stack, const char *filename) {
    if (!stack || !filename || ZubStackGetMaxsize(stack) <= 0) return 0;
    makeStackDir(filename);
    /* Written beside the old file and renamed over it, so a failed or interrupted write
     * leaves the previous stack whole. */
    zub_newfile nf;
    FILE *file = zub_newfile_open(&nf, filename);
    if (!file) {
        fprintf(stderr, _("Zub: error: Write access to file %s denied.\n"), filename);
        return 0;
    }
    if (writeStack(file, stack) != 0) {
        zub_newfile_abort(&nf);
        fprintf(stderr, _("Zub: error: Write access to file %s denied.\n"), filename);
        return 0;
    }
    if (zub_newfile_commit(&nf) != 0)
        fprintf(stderr, _("Zub: error: Write access to file %s denied.\n"), filename);
    return 0;
}

int stack_print(ZubStack *stack, int useNumbers, int stdoutFlags) {
    if (stdoutFlags == 0) {
        int choice = display_list_curses(NULL, stack, 0, useNumbers);
        if (choice != -2) return choice;
    }
    return display_list_stdout(NULL, stack, 0, stdoutFlags);
}

/* The number of slots to step through, or 0 when the stack is empty or switched off (a
 * maxsize of 0 or less leaves more paths than room). */
static int ringSize(ZubStack *stack) {
    if (!stack) return 0;
    int size = getSizeOfZubStackDir(stack);
    if (size <= 0 || size > ZubStackGetMaxsize(stack)) return 0;
    return size;
}

/* Moves current by delta slots round the ring; the new slot, or -1 when nothing moved.
 * Computed in full modular form so that any count and any stored position stay inside. */
static int stepTo(ZubStack *stack, long long delta) {
    int size = ringSize(stack);
    if (size == 0) return -1;
    long long slot = ((long long)ZubStackGetCurrent(stack) + delta % size) % size;
    if (slot < 0) slot += size;
    ZubStackSetCurrent((int)slot, stack);
    return (int)slot;
}

/* One decimal integer as "%d" reads it: white space (line ends too) skipped, an optional
 * sign, then digits. Values past the range of int saturate instead of overflowing; the
 * caller repairs them. The first character after the number stays unread. 0 on failure. */
static int readInt(FILE *file, int *value) {
    int c;
    do {
        c = getc(file);
    } while (c != EOF && isspace(c));
    int negative = 0;
    if (c == '+' || c == '-') {
        negative = c == '-';
        c = getc(file);
    }
    if (c == EOF || !isdigit(c)) {
        if (c != EOF) ungetc(c, file);
        return 0;
    }
    long long number = 0;
    for (; c != EOF && isdigit(c); c = getc(file)) {
        if (number <= (long long)INT_MAX + 1) number = number * 10 + (c - '0');
    }
    if (c != EOF) ungetc(c, file);
    if (negative) number = -number;
    if (number > INT_MAX) number = INT_MAX;
    if (number < INT_MIN) number = INT_MIN;
    *value = (int)number;
    return 1;
}

/* Creates the one missing directory level that holds the stack file, saying so. */
static void makeStackDir(const char *filename) {
    const char *slash = strrchr(filename, '/');
    if (!slash || slash == filename) return;
    char *dir = textNew(filename);
    dir[slash - filename] = '\0';
    if (zub_isdir(dir) != 0) {
        if (zub_mkdir(dir, 0777) == 0)
            fprintf(stderr, _("Zub: creating directory %s\n"), dir);
        else
            fprintf(stderr, _("Zub: error: Permission denied to create directory %s\n"), dir);
    }
    free(dir);
}

/* The header and the paths of every slot in use; 0, or -1 when a write failed. */
static int writeStack(FILE *file, ZubStack *stack) {
    if (fprintf(file, "%d %d\n", ZubStackGetLastadded(stack), ZubStackGetCurrent(stack)) < 0)
        return -1;
    int size = getSizeOfZubStackDir(stack);
    int maxsize = ZubStackGetMaxsize(stack);
    for (int slot = 0; slot < size && slot < maxsize; slot++) {
        const char *path = elementAtZubStackDir(slot, stack);
        if (path && fprintf(file, "%s\n", path) < 0) return -1;
    }
    return 0;
}
