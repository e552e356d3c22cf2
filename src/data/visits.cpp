/* The visits file: loading it, counting a visit, ageing the counts and ordering a list of
 * candidates by how much they are used. The file is small by construction (ageing), so it
 * is read whole and written back whole under its lock. */
#include "data/visits.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/showname.h"
#include "core/alloc.h"
#include "core/common.h"
#include "data/safefile.h"
#include "records/Text.h"

// Keeps a count and a last-visit time per directory in a text file and sorts candidate lists by a
// score made from the two. An update takes the lock, loads the lines into a zub_visits, changes
// that list in memory and replaces the file before the lock is released. Ranking takes no lock: it
// works on a list loaded beforehand and builds a map from path to score for each call. The list
// owns its path strings, so it needs visits_free even after a failed load, which may leave entries
// in it.
static int parseLine(const char *line, size_t len, zub_visit *out);
static void pushVisit(zub_visits *v, char *path, double count, long long last);
static int writeVisits(const char *file, const zub_visits *v);

// Takes over path, which visits_free releases later. Room grows from 0 to 64 and then doubles, so
// pointers into items do not outlast a call.
static void pushVisit(zub_visits *v, char *path, double count, long long last) {
    if (v->size == v->capacity) {
        size_t capacity = v->capacity ? v->capacity * 2 : 64;
        v->items = (zub_visit *)xreallocarray(v->items, capacity, sizeof *v->items, "pushVisit");
        v->capacity = capacity;
    }
    v->items[v->size++] = zub_visit{path, count, last};
}

/* One line without its line break: "COUNT\tSECONDS\tPATH" with an absolute path. */
static int parseLine(const char *line, size_t len, zub_visit *out) {
    const char *tab1 = (const char *)memchr(line, '\t', len);
    if (!tab1) return 0;
    const char *tab2 = (const char *)memchr(tab1 + 1, '\t', len - (tab1 + 1 - line));
    // The end is tested before tab2[1] is read, so an empty path is refused without looking past
    // the line.
    if (!tab2 || tab2 + 1 == line + len || tab2[1] != '/') return 0;
    // Each copy ends where its tab stood, so *end being zero below means the number filled its
    // field.
    std::string countText(line, tab1 - line), lastText(tab1 + 1, tab2 - tab1 - 1);
    char *end;
    errno = 0;
    double count = strtod(countText.c_str(), &end);
    // Written as !(count > 0) so that NaN fails too; infinity fails the upper limit.
    if (errno || *end || end == countText.c_str() || !(count > 0) || count > 1e12) return 0;
    long long last = strtoll(lastText.c_str(), &end, 10);
    if (errno || *end || end == lastText.c_str() || last < 0) return 0;
    size_t pathLen = line + len - (tab2 + 1);
    // A zero byte inside would cut the path short as a C string and make it name another
    // directory.
    if (memchr(tab2 + 1, '\0', pathLen)) return 0;
    // Allocated only after the last test, so a refused line leaves nothing to free.
    char *path = (char *)xmalloc(pathLen + 1, "parseLine");
    memcpy(path, tab2 + 1, pathLen);
    path[pathLen] = '\0';
    *out = zub_visit{path, count, last};
    return 1;
}

long visits_load(const char *file, zub_visits *v) {
    int fd = zub_open_read_rewritten(file);
    if (fd < 0) return errno == ENOENT ? 0 : -1;
    FILE *fp = fdopen(fd, "r");
    if (!fp) malloc_error("visits_load");
    char *line = NULL;
    size_t capacity = 0;
    ssize_t len;
    while ((len = getline(&line, &capacity, fp)) > 0) {
        if (line[len - 1] == '\n') len--;
        zub_visit visit;
        if (parseLine(line, (size_t)len, &visit)) pushVisit(v, visit.path, visit.count, visit.last);
    }
    // getline ends the loop alike at the end of the file and on an error; only the stream can tell
    // which, so it is asked before fclose.
    int failed = ferror(fp);
    free(line);
    fclose(fp);
    /* A path listed twice (a hand edit) counts once: its later lines add to the first. */
    std::unordered_map<std::string, size_t> seen;
    size_t kept = 0;
    for (size_t i = 0; i < v->size; i++) {
        // kept is the index the entry will get if its path is new. With /a 3, /b 1, /a 2, the
        // third finds index 0, /a becomes 5 and two entries remain.
        auto found = seen.emplace(v->items[i].path, kept);
        if (!found.second) {
            zub_visit &first = v->items[found.first->second];
            first.count += v->items[i].count;
            first.last = std::max(first.last, v->items[i].last);
            free(v->items[i].path);
        } else {
            v->items[kept++] = v->items[i];
        }
    }
    v->size = kept;
    if (failed) {
        fprintf(stderr, _("Zub: error: Permission denied to open file %s\n"),
                showname(stderr, file));
        return -1;
    }
    return (long)v->size;
}

void visits_free(zub_visits *v) {
    for (size_t i = 0; i < v->size; i++) free(v->items[i].path);
    free(v->items);
    *v = zub_visits{NULL, 0, 0};
}

// A count of 8 scores 32, 16, 4 or 2 as it ages. An age of exactly 3600 already falls in the day's
// step, and a last visit later than now counts as within the hour.
double visits_score(double count, long long last, long long now) {
    long long age = now - last;
    if (age < 3600) return count * 4;
    if (age < 86400) return count * 2;
    if (age < 7 * 86400) return count / 2;
    return count / 4;
}

// Does nothing while the sum is within bound, so small counts stay until then. A sum of 10001 over
// large counts becomes 9000.9 in one pass, while an entry at 1 falls to 0.9 and is dropped.
void visits_age(zub_visits *v, double bound) {
    double total = 0;
    for (size_t i = 0; i < v->size; i++) total += v->items[i].count;
    /* Nine tenths at a time until the sum fits: each pass also forgets the entries that
     * fell under one visit, so a long-unused directory leaves the file. */
    while (total > bound) {
        size_t kept = 0;
        total = 0;
        for (size_t i = 0; i < v->size; i++) {
            zub_visit visit = v->items[i];
            visit.count *= 0.9;
            if (visit.count < 1) {
                free(visit.path);
                continue;
            }
            total += visit.count;
            v->items[kept++] = visit;
        }
        v->size = kept;
    }
}

void visits_add(zub_visits *v, const char *path, long long now) {
    for (size_t i = 0; i < v->size; i++) {
        if (strcmp(v->items[i].path, path) == 0) {
            v->items[i].count += 1;
            v->items[i].last = now;
            return;
        }
    }
    pushVisit(v, textNew(path), 1, now);
}

int visits_record(const char *file, const char *path, long long now) {
    // A line break would split the record in two, and parseLine would refuse a relative path at
    // the next load.
    if (path[0] != '/' || strchr(path, '\n')) return -1;
    // Held from before the load until after the write; otherwise a visit recorded by another
    // process in between would be overwritten.
    zub_lockfile lock = zub_lock(file);
    zub_visits v = {NULL, 0, 0};
    int rc = -1;
    if (visits_load(file, &v) >= 0) {
        visits_add(&v, path, now);
        // Ageing follows the addition so that the bound holds for what is written.
        visits_age(&v, VISITS_TOTAL_BOUND);
        rc = writeVisits(file, &v);
    }
    visits_free(&v);
    zub_unlock(lock);
    return rc;
}

/* Replaces file by the entries of v, atomically; 0, or -1 reported. The caller holds the
 * lock. */
static int writeVisits(const char *file, const zub_visits *v) {
    zub_newfile nf;
    FILE *fp = zub_newfile_open(&nf, file);
    int rc = -1;
    if (fp) {
        // Fields go out in the order parseLine expects. Counts keep six significant digits, so
        // 8.7654321 is stored as 8.76543.
        for (size_t i = 0; i < v->size; i++)
            fprintf(fp, "%.6g\t%lld\t%s\n", v->items[i].count, v->items[i].last, v->items[i].path);
        rc = zub_newfile_commit(&nf);
    }
    if (rc != 0)
        fprintf(stderr, _("Zub: error: Write access to file %s denied.\n"), showname(stderr, file));
    return rc;
}

int visits_forget(const char *file, const char *path) {
    zub_lockfile lock = zub_lock(file);
    zub_visits v = {NULL, 0, 0};
    if (visits_load(file, &v) < 0) {
        visits_free(&v);
        zub_unlock(lock);
        return -1;
    }
    size_t kept = 0;
    for (size_t i = 0; i < v.size; i++) {
        if (strcmp(v.items[i].path, path) == 0)
            free(v.items[i].path);
        else
            v.items[kept++] = v.items[i];
    }
    int rc = 0;
    if (kept < v.size) {
        // Set before writing and freeing: the slots from kept on still hold pointers that were
        // moved down or freed.
        v.size = kept;
        rc = writeVisits(file, &v);
    }
    visits_free(&v);
    zub_unlock(lock);
    return rc;
}

/* Each visited path's score, by views into v's paths: the lookups of a long list allocate
 * nothing. */
static std::unordered_map<std::string_view, double> scoresOf(const zub_visits *v, long long now) {
    // The keys point into v, so v must stay unchanged while the map is in use.
    std::unordered_map<std::string_view, double> scores;
    scores.reserve(v->size);
    for (size_t i = 0; i < v->size; i++)
        scores.emplace(v->items[i].path, visits_score(v->items[i].count, v->items[i].last, now));
    return scores;
}

int visits_rank(nameset *list, const zub_visits *v, long long now) {
    int n = getSizeOfNamesetArray(list);
    if (n < 1 || v->size == 0) return 0;
    std::unordered_map<std::string_view, double> scores = scoresOf(v, now);
    std::vector<std::pair<double, char *>> ranked;
    ranked.reserve(n);
    for (int i = 0; i < n; i++) {
        char *entry = elementAtNamesetArray(i, list);
        auto found = entry ? scores.find(entry) : scores.end();
        // Loaded counts are above zero, so a score of 0 marks an entry without visits.
        ranked.emplace_back(found == scores.end() ? 0.0 : found->second, entry);
    }
    // Stability keeps ties and the unvisited tail in list order.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto &a, const auto &b) { return a.first > b.first; });
    int visited = 0;
    for (int i = 0; i < n; i++) {
        putElementAtNamesetArray(ranked[i].second, i, list);
        if (ranked[i].first > 0) visited++;
    }
    return visited;
}

// Leaves list as it is and tracks the two best scores. Scores 3, 8, 4 give index 1, since 8 is
// twice 4; with 5 in place of 4 the result is -1. An equal score becomes second, so a tie has no
// leader.
int visits_leader(nameset *list, const zub_visits *v, long long now) {
    int n = getSizeOfNamesetArray(list);
    if (n < 1 || v->size == 0) return -1;
    std::unordered_map<std::string_view, double> scores = scoresOf(v, now);
    int best = -1;
    double first = 0, second = 0;
    for (int i = 0; i < n; i++) {
        char *entry = elementAtNamesetArray(i, list);
        auto found = entry ? scores.find(entry) : scores.end();
        if (found == scores.end()) continue;
        double score = found->second;
        if (score > first) {
            second = first;
            first = score;
            best = i;
        } else if (score > second) {
            second = score;
        }
    }
    return best >= 0 && first >= 2 * second ? best : -1;
}

void visits_rank_last(nameset *list, const zub_visits *v, long long now) {
    int visited = visits_rank(list, v, now);
    // With /c, /b visited and /a not, the ranked order /c /b /a is reversed in front to /b /c /a,
    // then rotated to /a /b /c. Ties thus come out in reverse list order.
    char **a = list->array;
    std::reverse(a, a + visited);
    std::rotate(a, a + visited, a + getSizeOfNamesetArray(list));
}
