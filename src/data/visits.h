/* The record of visits behind the opt-in ranking by use: how often and how lately the
 * shell went to each directory. The file holds one line a directory,
 *     COUNT <tab> SECONDS <tab> PATH
 * (visit count, time of the last visit in seconds since the epoch, the path's own bytes),
 * path last so that a tab in a name is harmless. Lines of any other form are skipped and
 * dropped by the next update. */
#ifndef ZUB_VISITS_H
#define ZUB_VISITS_H

#include <stddef.h>

#include "records/nameset.h"

/* When the counts add up to more than this, every count is scaled down to nine tenths and
 * the entries left under one visit are dropped: the file stays a few hundred lines. */
#define VISITS_TOTAL_BOUND 10000.0

typedef struct zub_visit {
    char *path; /* owned */
    double count;
    long long last;
} zub_visit;

typedef struct zub_visits {
    zub_visit *items; /* owned; NULL when size is 0 */
    size_t size;
    size_t capacity;
} zub_visits;

/* Reads file into v (which starts empty), following a symbolic link where its rewrite
 * would. Malformed lines are skipped. Returns the number of entries read: 0 for a missing
 * file, -1 (reported) for one that is there but cannot be read, which must then not be
 * rewritten: it would lose every entry. */
long visits_load(const char *file, zub_visits *v);
void visits_free(zub_visits *v);

/* The rank of an entry at time now: the count weighted by how recent the last visit is
 * (within the hour four times, the day twice, the week half, older a quarter). */
double visits_score(double count, long long last, long long now);
/* Scales the counts down and drops the smallest once their sum passes bound. */
void visits_age(zub_visits *v, double bound);
/* Counts one visit of path at now into v (a new entry when it has none yet). */
void visits_add(zub_visits *v, const char *path, long long now);

/* Records a visit of path in file: read, count and write back under the file's lock, by
 * an atomic rewrite. A path with a line break, or not absolute, is not recorded, nor is
 * anything when the file cannot be read. 0 when recorded, -1 when not (with a message for
 * an unreadable or unwritable file). */
int visits_record(const char *file, const char *path, long long now);

/* Forgets path in file (a directory that could not be entered), under the lock and by an
 * atomic rewrite; the file is left untouched when it has no such entry. 0 when the file
 * holds no entry of path afterwards, -1 when it could not be read or rewritten (reported). */
int visits_forget(const char *file, const char *path);

/* Orders list in place for choosing: the visited entries first, by falling score (ties in
 * their order in list), then the others in the order they had. Returns the number of
 * visited entries. */
int visits_rank(nameset *list, const zub_visits *v, long long now);
/* The entry of list that ranking takes without asking: the visited one whose score is at
 * least twice every other entry's (so also the only visited one). Its index, or -1 when no
 * entry leads so. */
int visits_leader(nameset *list, const zub_visits *v, long long now);
/* The same order read from the end: the others first in the order they had, then the
 * visited ones with the best last. */
void visits_rank_last(nameset *list, const zub_visits *v, long long now);

#endif
