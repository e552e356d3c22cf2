/* Ordering of candidate lists and the plain chooser on standard output (matches or the
 * directory stack), plus small output helpers shared with the full-screen views. */
#include "display.h"

#include <errno.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdio_ext.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>

#include "chooser.h"
#include "common.h"

static int showStack(ZubStack *stack, int stdoutFlags);
static int askChoice(const char *prompt);

/* The pivot choice and the swap order fix where strings that collate equal end up; the
 * order must stay exactly this so that the numbers users learn stay the same. */
void ssort(nameset *list, int left, int right) {
    if (!list || left >= right) return;
    swap(list, left, (left + right) / 2);
    int last = left;
    for (int i = left + 1; i <= right; i++)
        if (strcoll(list->array[i], list->array[left]) < 0) swap(list, ++last, i);
    swap(list, left, last);
    ssort(list, left, last - 1);
    ssort(list, last + 1, right);
}

/* Under a collation that is plain byte order, strings that collate equal are identical, so
 * every correct sort gives the quicksort's order. */
static int bytewiseCollation(void) {
    const char *name = setlocale(LC_COLLATE, NULL);
    if (!name) return 0;
    return strcmp(name, "C") == 0 || strcmp(name, "POSIX") == 0 ||
           strcasecmp(name, "C.UTF-8") == 0 || strcasecmp(name, "C.utf8") == 0;
}

/* Byte-order sort of n strings that agree in their first depth bytes, three ways on one
 * byte at a time: paths share long prefixes, which whole-string comparisons would read
 * again at every step. */
static void byteSort(char **a, int n, int depth) {
    while (n > 1) {
        if (n < 12) {
            for (int i = 1; i < n; i++)
                for (int j = i; j > 0 && strcmp(a[j - 1] + depth, a[j] + depth) > 0; j--)
                    std::swap(a[j - 1], a[j]);
            return;
        }
        std::swap(a[0], a[n / 2]);
        int pivot = (unsigned char)a[0][depth];
        int lt = 0, i = 0, gt = n - 1;
        while (i <= gt) {
            int c = (unsigned char)a[i][depth];
            if (c < pivot)
                std::swap(a[lt++], a[i++]);
            else if (c > pivot)
                std::swap(a[i], a[gt--]);
            else
                i++;
        }
        byteSort(a, lt, depth);
        if (pivot != 0) byteSort(a + lt, gt - lt + 1, depth + 1);
        a += gt + 1;
        n -= gt + 1;
    }
}

void sort_list(nameset *list) {
    if (!list) return;
    int n = getSizeOfNamesetArray(list);
    if (n > 1 && bytewiseCollation()) {
        byteSort(list->array, n, 0);
        return;
    }
    ssort(list, 0, n - 1);
}

void swap(nameset *list, int i, int j) {
    char *tmp = list->array[i];
    list->array[i] = list->array[j];
    list->array[j] = tmp;
}

int display_list(nameset *list, int isPerfect, int useNumbers, int stdoutFlags) {
    if (stdoutFlags == 0) {
        int result = display_list_curses(list, NULL, isPerfect, useNumbers);
        if (result != -2) return result;
    }
    return display_list_stdout(list, NULL, isPerfect, stdoutFlags);
}

int display_list_stdout(nameset *list, ZubStack *stack, int isPerfect, int stdoutFlags) {
    if (!list) return stack ? showStack(stack, stdoutFlags) : -1;
    sort_list(list);
    int count = getSizeOfNamesetArray(list);
    if (stdoutFlags & OUT_DUMP) {
        for (int i = 0; i < count; i++) zub_printf("%s\n", elementAtNamesetArray(i, list));
        return -1;
    }
    for (int i = 0; i < count; i++) printf("%d  %s\n", i + 1, elementAtNamesetArray(i, list));
    fputs(isPerfect ? _("\nPerfect ") : _("\nWild "), stdout);
    printf(_("match for %d directories.\n"), count);
    return askChoice(_("Please choose one (<Enter> to abort): "));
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
        printf("%s", path ? path : "");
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

int zub_mvwaddstr(WINDOW *win, int row, int column, const char *string) {
    if (wmove(win, row, column) == ERR) return 0;
    return waddnstr(win, string, -1);
}

int str_columns(const char *string) { return string ? (int)strlen(string) : 0; }

SCREEN *zub_openterm(void) {
    /* A screen drawn into a pipe or a file, with keys read from one, is no chooser. */
    if (!isatty(fileno(stdout)) || !isatty(fileno(stdin))) return NULL;
    /* Output still buffered in stdio would land in the middle of the screen. */
    fflush(stdout);
    SCREEN *screen = newterm(NULL, stdout, stdin);
    if (!screen) return NULL;
    keypad(stdscr, TRUE);
    intrflush(stdscr, FALSE);
    raw();
    noecho();
    nonl();
    scrollok(stdscr, TRUE);
    /* Esc is an abort key: a tenth of a second tells it from the start of a key sequence. */
    set_escdelay(100);
    return screen;
}

void zub_watch_sigwinch(void (*handler)(int), struct sigaction *previous) {
    int savedErrno = errno;
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(SIGWINCH, &action, previous);
    errno = savedErrno;
}
