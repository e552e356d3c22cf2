/* The full-screen chooser's filter on a long list: the time from one key to the page that
 * is drawn next (the key and the page settled; drawing one page costs the same whatever
 * the list), for typing forward, for taking keys back and for a filter with a set. Built by
 * CMake with ZUB_BENCH; run with bench/chooser_filter.sh. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <algorithm>
#include <vector>

#include "data/listorder.h"
#include "records/Text.h"
#include "records/nameset.h"
#include "views/chooser.h"
#include "views/keys.h"

static double milliseconds(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

/* Per key of keys: the median and the slowest over rounds, with the count shown after it. */
static void run(nameset *list, const char *what, const std::vector<int> &keys, int rounds) {
    std::vector<std::vector<double>> times(keys.size());
    std::vector<int> counts(keys.size());
    for (int r = 0; r < rounds; r++) {
        chooser_state d;
        chooserInit(&d, list, NULL, 1, 0);
        chooserSetScreen(&d, 24, 80);
        chooserPreparePage(&d, 1);
        for (size_t k = 0; k < keys.size(); k++) {
            double start = milliseconds();
            chooserKey(&d, keys[k]);
            chooserPreparePage(&d, 0);
            times[k].push_back(milliseconds() - start);
            counts[k] = d.count;
        }
        chooserRelease(&d);
    }
    printf("%s\n", what);
    double worst = 0;
    for (size_t k = 0; k < keys.size(); k++) {
        std::sort(times[k].begin(), times[k].end());
        double median = times[k][times[k].size() / 2];
        worst = std::max(worst, times[k].back());
        char name[16];
        if (keys[k] == 8)
            snprintf(name, sizeof name, "BS");
        else if (keys[k] == ZUB_KEY_ESC)
            snprintf(name, sizeof name, "Esc");
        else
            snprintf(name, sizeof name, "%c", keys[k]);
        printf("  %-4s median %7.3f ms, slowest %7.3f ms, %7d shown\n", name, median,
               times[k].back(), counts[k]);
    }
    printf("  slowest key of all: %.3f ms\n", worst);
}

static std::vector<int> keysOf(const char *text) {
    std::vector<int> keys;
    for (const char *t = text; *t; t++) keys.push_back((unsigned char)*t == '\b' ? 8 : *t);
    return keys;
}

int main(int argc, char **argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: chooser_filter TREEFILE [ROUNDS]\n");
        return 2;
    }
    int rounds = argc > 2 ? atoi(argv[2]) : 20;
    FILE *f = fopen(argv[1], "r");
    if (!f) {
        perror(argv[1]);
        return 1;
    }
    nameset *list = namesetNew();
    char line[4096];
    while (fgets(line, sizeof line, f)) {
        line[strcspn(line, "\n")] = '\0';
        addToNamesetArray(textNew(line), list);
    }
    fclose(f);
    sort_list(list);
    printf("%d entries, %d rounds\n", getSizeOfNamesetArray(list), rounds);

    run(list, "typing forward (each key tests the entries still shown):", keysOf("/srcutil"),
        rounds);
    std::vector<int> back = keysOf("/srcutil\b\b\b\b\b\b");
    back.push_back(ZUB_KEY_ESC);
    run(list, "keys back and Esc (each tests every entry):", back, rounds);
    run(list,
        "a set in the filter (keys while it is open, and the one closing it, test every entry):",
        keysOf("/[su]r*c/t"), rounds);
    freeNameset(list, 1);
    return 0;
}
