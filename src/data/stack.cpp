/* The directory stack: a ring of the directories the user went to, kept between runs in
 * the stack file (a "lastadded current" header line, then one path per line), stepped
 * back and forth by the stack commands and shown for choice. */
#include "data/stack.h"

#include <ctype.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "base/showname.h"
#include "base/zubdir.h"
#include "core/alloc.h"
#include "core/common.h"
#include "data/safefile.h"
#include "data/textline.h"
#include "records/Text.h"

static int ringSize(ZubStack *stack);
static int stepTo(ZubStack *stack, long long delta);
static int readInt(FILE *file, int *value);
static int writeStack(FILE *file, ZubStack *stack);
static int storable(ZubStack *stack, const char *filename);
static void noteFile(ZubStack *stack, const char *filename);
static int changedSinceRead(ZubStack *stack, const char *filename);
static int replaceFile(ZubStack *stack, const char *filename);

/* What this run did to the stack file it read, so that a write can be made again on top
 * of what another run wrote meanwhile instead of undoing it: the file as it was read
 * (every rewrite renames a new inode into place, so any change shows), kept in the stack's
 * fileSeen, and the path added since, in its added. */
typedef struct FileSeen {
    int present;
    struct stat st;
} FileSeen; /* followed by the file's name in the same block */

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
    char *copy = textNew(path); /* path may be stack->added itself */
    putElementAtZubStackDir(textNew(copy), slot, stack);
    free(old);
    free(stack->added);
    stack->added = copy;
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
    noteFile(stack, filename);
    FILE *file = zub_fopen_read(filename, 0);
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
    if (!storable(stack, filename)) return -1;
    zub_make_file_dir(filename);
    /* The same lock as the tree files: two runs changing the stack at once must not lose
     * each other's entries. */
    zub_lockfile lock = zub_lock(filename);
    int rc;
    if (changedSinceRead(stack, filename)) {
        /* Another run wrote the stack since we read it: our step made again on its
         * version. */
        ZubStack *fresh = ZubStackNew(ZubStackGetMaxsize(stack));
        char *added = stack->added ? textNew(stack->added) : NULL;
        int current = ZubStackGetCurrent(stack);
        stack_read(fresh, filename);
        if (added) {
            stack_add(fresh, added);
        } else if (current >= 0 && current < getSizeOfZubStackDir(fresh)) {
            ZubStackSetCurrent(current, fresh);
        }
        free(added);
        rc = replaceFile(fresh, filename);
        freeZubStack(fresh, 1);
    } else {
        rc = replaceFile(stack, filename);
    }
    noteFile(stack, filename);
    zub_unlock(lock);
    return rc;
}

/* Written beside the old file and renamed over it, so a failed or interrupted write leaves
 * the previous stack whole. 0, or -1 reported. */
static int replaceFile(ZubStack *stack, const char *filename) {
    zub_newfile nf;
    FILE *file = zub_newfile_open(&nf, filename);
    int rc = -1;
    if (file) {
        if (writeStack(file, stack) != 0)
            zub_newfile_abort(&nf);
        else
            rc = zub_newfile_commit(&nf);
    }
    if (rc != 0)
        fprintf(stderr, _("Zub: error: Write access to file %s denied.\n"),
                showname(stderr, filename));
    return rc;
}

/* 1 when every path of the stack can be read back as it was written: one line, and no
 * longer than the reader takes. Otherwise reported, and nothing is written. */
static int storable(ZubStack *stack, const char *filename) {
    int size = getSizeOfZubStackDir(stack);
    for (int slot = 0; slot < size && slot < ZubStackGetMaxsize(stack); slot++) {
        const char *path = elementAtZubStackDir(slot, stack);
        if (!path) continue;
        if (zub_refuse_line_break(path, filename)) return 0;
        if (strlen(path) > DD_MAXPATH - 1) {
            fprintf(stderr,
                    _("Zub: error: A path longer than %d bytes cannot be stored in file %s.\n"),
                    DD_MAXPATH - 1, showname(stderr, filename));
            return 0;
        }
    }
    return 1;
}

/* Remembers the stack file as it is now, with the stack. */
static void noteFile(ZubStack *stack, const char *filename) {
    size_t length = strlen(filename);
    FileSeen *seen = (FileSeen *)xmalloc(sizeof *seen + length + 1, "stack_read()");
    memcpy(seen + 1, filename, length + 1);
    seen->present = stat(filename, &seen->st) == 0;
    free(stack->fileSeen);
    stack->fileSeen = seen;
}

/* 1 when filename is the file the stack was read from and it is not what it was then. */
static int changedSinceRead(ZubStack *stack, const char *filename) {
    const FileSeen *seen = (const FileSeen *)stack->fileSeen;
    if (!seen || strcmp((const char *)(seen + 1), filename) != 0) return 0;
    struct stat now;
    int present = stat(filename, &now) == 0;
    if (present != seen->present) return 1;
    if (!present) return 0;
    const struct stat &was = seen->st;
    return now.st_dev != was.st_dev || now.st_ino != was.st_ino || now.st_size != was.st_size ||
           now.st_mtim.tv_sec != was.st_mtim.tv_sec || now.st_mtim.tv_nsec != was.st_mtim.tv_nsec;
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
