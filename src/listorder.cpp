/* Ordering of candidate lists. The order is part of what users see: the numbers of the plain
 * chooser and the letters of the full-screen one follow it. An opt-in ranking may reorder
 * the sorted list for the choosers; the tree is always built from the sorted order. */
#include "listorder.h"

#include <locale.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <algorithm>
#include <system_error>
#include <thread>

#include "Error.h"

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
int sort_is_bytewise(void) {
    const char *name = setlocale(LC_COLLATE, NULL);
    if (!name) return 0;
    return strcmp(name, "C") == 0 || strcmp(name, "POSIX") == 0 ||
           strcasecmp(name, "C.UTF-8") == 0 || strcasecmp(name, "C.utf8") == 0;
}

/* A string with the big-endian number of its next eight bytes (zeros past its end):
 * comparing two numbers compares those bytes in order. */
typedef struct KeyedText {
    uint64_t key;
    char *text;
} KeyedText;

/* The eight bytes at s, stopping at its end: reading past it could leave the string's
 * allocation. */
static inline uint64_t eightBytes(const char *s) {
    uint64_t key = 0;
    for (int i = 0; i < 8; i++) {
        unsigned char c = (unsigned char)s[i];
        if (c == 0) return i == 0 ? 0 : key << (8 * (8 - i));
        key = key << 8 | c;
    }
    return key;
}

/* Byte-order sort of n strings that agree in their first depth bytes, eight bytes at a
 * time: paths share long prefixes and lie scattered on the heap, so each string is read
 * once per eight bytes of its common prefix, not once per byte, and the sorting itself
 * moves numbers held next to the pointers. */
static void byteSort(KeyedText *a, size_t n, size_t depth) {
    if (n < 16) {
        for (size_t i = 1; i < n; i++)
            for (size_t j = i; j > 0 && strcmp(a[j - 1].text + depth, a[j].text + depth) > 0; j--)
                std::swap(a[j - 1], a[j]);
        return;
    }
    uint64_t low = ~(uint64_t)0, high = 0;
    for (size_t i = 0; i < n; i++) {
        uint64_t key = eightBytes(a[i].text + depth);
        a[i].key = key;
        low = key < low ? key : low;
        high = key > high ? key : high;
    }
    if (low != high)
        std::sort(a, a + n, [](const KeyedText &x, const KeyedText &y) { return x.key < y.key; });
    /* Equal numbers without a zero byte: the strings go on, and agree so far. */
    for (size_t i = 0; i < n;) {
        size_t j = i + 1;
        while (j < n && a[j].key == a[i].key) j++;
        if (j - i > 1 && (a[i].key & 0xff) != 0) byteSort(a + i, j - i, depth + 8);
        i = j;
    }
}

/* Under a real collation strcoll is nearly all a sort costs. Below this many entries one
 * thread sorts as fast as several. */
static const int kParallelRange = 1024;

/* More threads than this help little: the first partition is one thread's work anyway. */
static int spareThreads(int n) {
    if (n < 2 * kParallelRange) return 0;
    unsigned cores = std::thread::hardware_concurrency();
    return cores > 16 ? 15 : cores > 1 ? (int)cores - 1 : 0;
}

/* ssort's quicksort step for step, with the two parts of a large range sorted at the same
 * time when threads are to spare: every range is partitioned by the same comparisons in the
 * same order, so the result is ssort's to the last tie. */
static void collationSort(char **a, int left, int right, int spare) {
    while (left < right) {
        std::swap(a[left], a[(left + right) / 2]);
        int last = left;
        for (int i = left + 1; i <= right; i++)
            if (strcoll(a[i], a[left]) < 0) std::swap(a[++last], a[i]);
        std::swap(a[left], a[last]);
        if (spare > 0 && last - left > kParallelRange && right - last > kParallelRange) {
            int theirs = (spare - 1) / 2;
            try {
                std::thread other(collationSort, a, left, last - 1, theirs);
                collationSort(a, last + 1, right, spare - 1 - theirs);
                other.join();
                return;
            } catch (const std::system_error &) {
                spare = 0; /* no thread to be had: the rest on this one */
            }
        }
        collationSort(a, left, last - 1, spare);
        left = last + 1;
    }
}

void sort_list(nameset *list) {
    if (!list) return;
    int n = getSizeOfNamesetArray(list);
    if (n > 1 && sort_is_bytewise()) {
        KeyedText *keyed = (KeyedText *)malloc((size_t)n * sizeof *keyed);
        if (keyed == NULL) malloc_error("sort_list()");
        for (int i = 0; i < n; i++) keyed[i].text = list->array[i];
        byteSort(keyed, (size_t)n, 0);
        for (int i = 0; i < n; i++) list->array[i] = keyed[i].text;
        free(keyed);
        return;
    }
    collationSort(list->array, 0, n - 1, spareThreads(n));
}

/* Set by the driver, which knows what the ranking is based on; the choosers only order. */
static list_ranker ranker;
static void *rankerContext;

void set_list_ranker(list_ranker r, void *context) {
    ranker = r;
    rankerContext = context;
}

void order_for_choosing(nameset *list, int bestLast) {
    if (!list) return;
    sort_list(list);
    if (ranker) ranker(list, bestLast, rankerContext);
}

void swap(nameset *list, int i, int j) {
    char *tmp = list->array[i];
    list->array[i] = list->array[j];
    list->array[j] = tmp;
}
