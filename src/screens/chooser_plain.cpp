/* The plain chooser on standard output (matches or the directory stack) and the small
 * output helpers of the driver. stack_print tries the full-screen chooser first. */
#include "screens/chooser_plain.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdio_ext.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "base/cpus.h"
#include "base/parallel.h"
#include "base/showname.h"
#include "core/common.h"
#include "views/chooser.h"

static int showStack(ZubStack *stack, int stdoutFlags);
static int askChoice(const char *prompt);
static void dumpList(nameset *list, int count, int threads);

/* Full screen first unless standard output was asked for, the plain chooser when the
 * terminal cannot be used (-2). */
int stack_print(ZubStack *stack, int useNumbers, int stdoutFlags) {
    if (stdoutFlags == 0) {
        int result = display_list_curses(NULL, stack, 0, useNumbers);
        if (result != -2) return result;
    }
    return display_list_stdout(NULL, stack, 0, stdoutFlags);
}

int display_list_stdout(nameset *list, ZubStack *stack, int isPerfect, int stdoutFlags,
                        int threads) {
    if (!list) return stack ? showStack(stack, stdoutFlags) : -1;
    int count = getSizeOfNamesetArray(list);
    if (stdoutFlags & OUT_DUMP) {
        dumpList(list, count, threads);
        return -1;
    }
    for (int i = 0; i < count; i++)
        printf("%d  %s\n", i + 1, showname(stdout, elementAtNamesetArray(i, list)));
    fputs(isPerfect == MATCH_LOOSE ? _("\nLoose ")
          : isPerfect              ? _("\nPerfect ")
                                   : _("\nWild "),
          stdout);
    printf(_("match for %d directories.\n"), count);
    return askChoice(_("Please choose one (<Enter> to abort): "));
}

/* Entries per piece of a long dump that one thread puts together. */
static const int kDumpPiece = 8192;

/* The lines of a long list to a pipe or a file: gathering millions of paths scattered on
 * the heap is most of the time of such a dump, so threads each put a piece of the list
 * together while the calling thread writes the pieces before, in order. */
static void dumpInPieces(nameset *list, int count, int workers) {
    int gatherers = workers - 1;
    std::vector<std::string> pieces(2 * (size_t)gatherers);
    for (int round = 0, from = 0;; round++) {
        /* This round's pieces begin at from; the last round's are written meanwhile. */
        std::string *gather = &pieces[(size_t)(round % 2) * gatherers];
        std::string *write = &pieces[(size_t)((round + 1) % 2) * gatherers];
        if (round > 0 && write[0].empty() && from >= count) break;
        run_workers(workers, [&](int w) {
            if (w == 0) {
                for (int k = 0; k < gatherers && round > 0; k++) {
                    fwrite(write[k].data(), 1, write[k].size(), stdout);
                    write[k].clear();
                }
                return;
            }
            std::string &out = gather[w - 1];
            int first = from + (w - 1) * kDumpPiece, last = first + kDumpPiece;
            for (int i = first; i < last && i < count; i++) {
                const char *name = elementAtNamesetArray(i, list);
                if (name) out += name;
                out += '\n';
            }
        });
        from += gatherers * kDumpPiece;
        if (from > count) from = count;
    }
}

/* One line per entry. To a pipe or a file in blocks of 64 KiB, each one write: a search
 * can dump hundreds of thousands of paths. */
static void dumpList(nameset *list, int count, int threads) {
    int terminal = showname_terminal(stdout);
    int workers = terminal ? 1 : threads_for(count, 4 * kDumpPiece, usable_cpus_within(threads));
    if (workers > 2) {
        dumpInPieces(list, count, workers);
        return;
    }
    char block[65536];
    size_t used = 0;
    for (int i = 0; i < count; i++) {
        const char *name = elementAtNamesetArray(i, list);
        size_t len = name ? strlen(name) : 0;
        if (terminal || len >= sizeof block) {
            if (used) fwrite(block, 1, used, stdout);
            used = 0;
            showname_line(stdout, name ? name : "", len, terminal);
            continue;
        }
        if (sizeof block - used < len + 1) {
            fwrite(block, 1, used, stdout);
            used = 0;
        }
        memcpy(block + used, name, len);
        block[used + len] = '\n';
        used += len + 1;
    }
    if (used) fwrite(block, 1, used, stdout);
}

/* The stack oldest first; the answer is mapped back to the slot it names. */
static int showStack(ZubStack *stack, int stdoutFlags) {
    int size = getSizeOfZubStackDir(stack);
    int maxsize = ZubStackGetMaxsize(stack);
    if (maxsize <= 0 || size <= 0 || size > maxsize) return -1;
    int first = stackFirstSlot(stack);
    for (int i = 0; i < size; i++) {
        int slot = (first + i) % size;
        const char *path = elementAtZubStackDir(slot, stack);
        if (!(stdoutFlags & OUT_DUMP)) printf("%2d ", i + 1);
        printf("%s", showname(stdout, path));
        if (slot == ZubStackGetCurrent(stack)) fputs(" *", stdout);
        putchar('\n');
    }
    if (stdoutFlags & OUT_DUMP) return -1;
    int answer = askChoice(_("\nPlease choose one (<Enter> to abort): "));
    if (answer < 1 || answer > size) return -1;
    int slot = (answer + first - 1) % size;
    ZubStackSetCurrent(slot, stack);
    return slot;
}

static int askChoice(const char *prompt) {
    fputs(prompt, stdout);
    fflush(stdout);
    return zub_get_int();
}

int zub_get_int(void) {
    char buffer[32];
    if (!fgets(buffer, sizeof buffer, stdin)) return 0;
    char *newline = strchr(buffer, '\n');
    if (newline) {
        *newline = '\0';
    } else {
        // An over-long answer: its rest must not become the answer to a later question.
        int c;
        while ((c = getchar()) != EOF && c != '\n') {
        }
    }
    // Whatever was typed ahead is already in the buffer; dropping it never waits for input.
    __fpurge(stdin);
    return atoi(buffer);
}

int zub_printf(const char *format, ...) {
    va_list args;
    va_start(args, format);
    int result = vprintf(format, args);
    va_end(args);
    return result;
}
