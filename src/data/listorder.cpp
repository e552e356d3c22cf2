/* Ordering of candidate lists. The order is part of what users see: the numbers of the plain
 * chooser and the letters of the full-screen one follow it. An opt-in ranking may reorder
 * the sorted list for the choosers; the tree is always built from the sorted order. */
#include "data/listorder.h"

#include <locale.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "base/cpus.h"
#include "base/parallel.h"
#include "core/alloc.h"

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

/* Below this many entries a byte-order sort takes a few milliseconds on one thread. */
static const int kParallelBytes = 1 << 16;

static bool bytesBelow(const char *x, const char *y) { return strcmp(x, y) < 0; }

/* The byte-order sort with one bucket per worker: splitters from a sorted sample, each
 * worker deals its share of the entries into the buckets, then sorts one bucket. Distinct
 * strings have one byte order, so the result is byteSort's; equal ones are the same text. */
static void byteSortInBuckets(char **array, KeyedText *keyed, int n, int workers) {
    std::vector<char *> sample;
    int size = std::min(n, 256 * workers);
    for (int i = 0; i < size; i++) sample.push_back(array[(long long)n * i / size]);
    std::sort(sample.begin(), sample.end(), bytesBelow);
    std::vector<char *> cuts;
    for (int k = 1; k < workers; k++) cuts.push_back(sample[(size_t)size * k / workers]);
    std::vector<unsigned char> bucketOf((size_t)n);
    std::vector<int> tally((size_t)workers * workers, 0); /* [w * workers + k] */
    auto share = [n, workers](int w) { return (int)((long long)n * w / workers); };
    run_workers(workers, [&](int w) {
        int *mine = &tally[(size_t)w * workers];
        for (int i = share(w); i < share(w + 1); i++) {
            int k = (int)(std::upper_bound(cuts.begin(), cuts.end(), array[i], bytesBelow) -
                          cuts.begin());
            bucketOf[i] = (unsigned char)k;
            mine[k]++;
        }
    });
    /* Bucket k starts after the smaller buckets; worker w's part of it after those before. */
    std::vector<int> place((size_t)workers * workers), start(workers + 1);
    for (int k = 0, at = 0; k < workers; k++) {
        start[k] = at;
        for (int w = 0; w < workers; w++) {
            place[(size_t)w * workers + k] = at;
            at += tally[(size_t)w * workers + k];
        }
        start[k + 1] = at;
    }
    run_workers(workers, [&](int w) {
        int *next = &place[(size_t)w * workers];
        for (int i = share(w); i < share(w + 1); i++) keyed[next[bucketOf[i]]++].text = array[i];
    });
    run_workers(workers, [&](int k) {
        byteSort(keyed + start[k], (size_t)(start[k + 1] - start[k]), 0);
        for (int i = start[k]; i < start[k + 1]; i++) array[i] = keyed[i].text;
    });
}

/* Under a real collation strcoll is nearly all a sort costs. Below this many entries one
 * thread sorts as fast as several. */
static const int kParallelRange = 1024;

/* More threads than this help little: the first partition or the dealing into buckets is
 * one thread's work or one pass anyway. */
static int spareThreads(int n, int most) {
    if (n < 2 * kParallelRange) return 0;
    int cpus = usable_cpus_within(most);
    return cpus > 16 ? 15 : cpus - 1;
}

/* strcoll of the two strings from just past the last '/' they share. A collation weighs
 * what the two strings have in common the same on both sides, so the rest decides; paths
 * share long prefixes and walking them is most of what a full strcoll costs. The sorted
 * result is checked with the full strcoll all the same (sortBucket). */
static int afterSharedDirectory(const char *a, const char *b) {
    size_t i = 0, cut = 0;
    while (a[i] != '\0' && a[i] == b[i])
        if (a[i++] == '/') cut = i;
    return strcoll(a + cut, b + cut);
}

typedef int (*collation)(const char *, const char *);

/* ssort's quicksort step for step, with the two parts of a large range sorted at the same
 * time when threads are to spare: every range is partitioned by the same comparisons in the
 * same order, so with strcoll as compare the result is ssort's to the last tie. */
static void collationSort(char **a, int left, int right, int spare, collation compare) {
    while (left < right) {
        std::swap(a[left], a[(left + right) / 2]);
        int last = left;
        for (int i = left + 1; i <= right; i++)
            if (compare(a[i], a[left]) < 0) std::swap(a[++last], a[i]);
        std::swap(a[left], a[last]);
        if (spare > 0 && last - left > kParallelRange && right - last > kParallelRange) {
            int theirs = (spare - 1) / 2;
            try {
                std::thread other(collationSort, a, left, last - 1, theirs, compare);
                collationSort(a, last + 1, right, spare - 1 - theirs, compare);
                other.join();
                return;
            } catch (const std::system_error &) {
                spare = 0; /* no thread to be had: the rest on this one */
            }
        }
        collationSort(a, left, last - 1, spare, compare);
        left = last + 1;
    }
}

static bool below(const char *x, const char *y) { return afterSharedDirectory(x, y) < 0; }

/* A sort in buckets, one thread each: the entries are dealt into buckets by splitters taken
 * from a sample, each bucket is sorted by afterSharedDirectory, and each neighbouring pair
 * is then checked with the full strcoll. The threads are started once and wait for each
 * other between the steps: starting a thread costs about as much as sorting a hundred paths. */
struct Buckets {
    char *const *in;
    char **out;
    int n, count;             /* entries; buckets, which are also the threads */
    std::vector<char *> cuts; /* count - 1 splitters, rising */
    std::vector<unsigned char> bucketOf;
    std::vector<int> tally; /* tally[w * count + k]: thread w's entries in bucket k */
    std::mutex lock;
    std::condition_variable turn;
    int arrived = 0, step = 0;
    bool go = false, abandoned = false;
    std::atomic<bool> fallen{false};
};

static void waitForAll(Buckets &b) {
    std::unique_lock<std::mutex> hold(b.lock);
    int step = b.step;
    if (++b.arrived == b.count) {
        b.arrived = 0;
        b.step++;
        b.turn.notify_all();
    } else {
        b.turn.wait(hold, [&b, step] { return b.step != step; });
    }
}

/* The bucket of s: how many splitters s does not go below. */
static int bucketFor(const Buckets &b, const char *s) {
    return (int)(std::upper_bound(b.cuts.begin(), b.cuts.end(), s, below) - b.cuts.begin());
}

static void sortBucket(Buckets &b, int w) {
    int from = (int)((long long)b.n * w / b.count), to = (int)((long long)b.n * (w + 1) / b.count);
    int *mine = &b.tally[(size_t)w * b.count];
    for (int i = from; i < to; i++) {
        int k = bucketFor(b, b.in[i]);
        b.bucketOf[i] = (unsigned char)k;
        mine[k]++;
    }
    waitForAll(b);
    /* Bucket k starts after all the smaller buckets; this thread's part of it after the
     * parts of the threads before. */
    std::vector<int> place(b.count);
    int start = 0, end = 0;
    for (int k = 0, at = 0; k < b.count; k++)
        for (int t = 0; t < b.count; t++) {
            if (t == w) place[k] = at;
            if (k == w && t == 0) start = at;
            at += b.tally[(size_t)t * b.count + k];
            if (k == w) end = at;
        }
    for (int i = from; i < to; i++) b.out[place[b.bucketOf[i]]++] = b.in[i];
    waitForAll(b);
    collationSort(b.out, start, end - 1, 0, afterSharedDirectory);
    waitForAll(b);
    /* The pair across the seam to the next bucket too. */
    for (int i = start; i < end && i + 1 < b.n && !b.fallen.load(std::memory_order_relaxed); i++)
        if (strcoll(b.out[i], b.out[i + 1]) >= 0) b.fallen = true;
}

static void bucketThread(Buckets *b, int w) {
    {
        std::unique_lock<std::mutex> hold(b->lock);
        b->turn.wait(hold, [b] { return b->go || b->abandoned; });
        if (b->abandoned) return;
    }
    sortBucket(*b, w);
}

/* in sorted into out with threads + 1 buckets; 1 when out rises strictly under strcoll. */
static int sortInBuckets(char *const *in, char **out, int n, int threads) {
    Buckets b;
    b.in = in;
    b.out = out;
    b.n = n;
    b.count = threads + 1;
    if (b.count > 1) {
        std::vector<char *> sample;
        int size = std::min(n, 64 * b.count);
        for (int i = 0; i < size; i++) sample.push_back(in[(long long)n * i / size]);
        collationSort(sample.data(), 0, size - 1, 0, afterSharedDirectory);
        for (int k = 1; k < b.count; k++) b.cuts.push_back(sample[(size_t)size * k / b.count]);
    }
    b.bucketOf.resize(n);
    b.tally.assign((size_t)b.count * b.count, 0);
    std::vector<std::thread> helpers;
    try {
        for (int w = 0; w + 1 < b.count; w++) helpers.emplace_back(bucketThread, &b, w);
    } catch (const std::system_error &) {
        std::lock_guard<std::mutex> hold(b.lock);
        b.abandoned = true;
    }
    {
        std::lock_guard<std::mutex> hold(b.lock);
        b.go = true;
    }
    b.turn.notify_all();
    if (b.abandoned) {
        for (std::thread &t : helpers) t.join();
        return sortInBuckets(in, out, n, 0); /* no threads to be had: all on this one */
    }
    sortBucket(b, b.count - 1);
    for (std::thread &t : helpers) t.join();
    return !b.fallen;
}

void sort_list(nameset *list) { sort_list_within(list, 0); }

void sort_list_within(nameset *list, int most) {
    if (!list) return;
    int n = getSizeOfNamesetArray(list);
    if (n < 2) return;
    if (sort_is_bytewise()) {
        KeyedText *keyed = (KeyedText *)xmalloc((size_t)n * sizeof *keyed, "sort_list()");
        int workers =
            n >= kParallelBytes ? threads_for(n, kParallelBytes / 4, usable_cpus_within(most)) : 1;
        if (workers > 1) {
            byteSortInBuckets(list->array, keyed, n, workers > 64 ? 64 : workers);
        } else {
            for (int i = 0; i < n; i++) keyed[i].text = list->array[i];
            byteSort(keyed, (size_t)n, 0);
            for (int i = 0; i < n; i++) list->array[i] = keyed[i].text;
        }
        free(keyed);
        return;
    }
    /* Sorted by the cheaper comparison; where the full one finds a tie or a disagreement,
     * sorted again from the first order by the full one, as ssort does. */
    int spare = spareThreads(n, most);
    char **first = (char **)xmalloc((size_t)n * sizeof *first, "sort_list()");
    memcpy(first, list->array, (size_t)n * sizeof *first);
    if (!sortInBuckets(first, list->array, n, spare)) {
        memcpy(list->array, first, (size_t)n * sizeof *first);
        collationSort(list->array, 0, n - 1, spare, strcoll);
    }
    free(first);
}

void rank_for_choosing(nameset *list, int bestLast, const list_ranking *ranking) {
    if (list && ranking && ranking->rank) ranking->rank(list, bestLast, ranking->context);
}

void swap(nameset *list, int i, int j) {
    char *tmp = list->array[i];
    list->array[i] = list->array[j];
    list->array[j] = tmp;
}
