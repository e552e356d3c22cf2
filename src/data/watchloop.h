/* The watcher's event source: kernel notifications about directories made, moved and
 * removed under a few roots, turned into batches of tree-file changes. */
#ifndef ZUB_WATCHLOOP_H
#define ZUB_WATCHLOOP_H

#include <string>
#include <vector>

#include "base/zubdir.h"
#include "records/nameset.h"

typedef struct watchloop watchloop;

typedef struct watchloop_options {
    std::vector<std::string> roots; /* physical paths of existing directories */
    int *homeFromEnv;
    home_spelling *home; /* the run's spelling of the home */
    nameset *excludes;   /* not watched, not listed, as in a scan */
    int pseudo;          /* 1: pseudo file systems are entered too, as in a scan */
    long cap;            /* directories watched at most */
    int inotifyOnly;     /* 1: no file-system marks even when the process may take them */
} watchloop_options;

/* What changed since the last batch, after every event in it. */
typedef struct watch_batch {
    std::vector<std::string> gone;   /* tree-file lines, each going with all below it */
    std::vector<std::string> added;  /* tree-file lines, parents before children */
    std::vector<std::string> rescan; /* roots whose events were lost: scan them again */
} watch_batch;

/* Watches every directory below the roots (up to the cap, which is reported when reached).
 * NULL, reported, when the kernel gives no notification queue. */
watchloop *watchloop_open(const watchloop_options *options);
/* Blocks, using no processor, until something changes or stop becomes readable. Changes
 * are gathered until none came for a moment, so that a burst makes a few batches.
 * 1 with *batch filled, 0 when stop became readable, -1 on an error (reported). */
int watchloop_wait(watchloop *w, int stop, watch_batch *batch);
/* Directories watched now. */
long watchloop_watched(const watchloop *w);
void watchloop_close(watchloop *w);

/* A share of the user's notification watches (fs.inotify.max_user_watches), so that the
 * user's editors and file managers still get theirs. */
long watchloop_default_cap(void);

#endif
