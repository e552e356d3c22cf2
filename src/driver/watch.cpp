/* zub-watch's driver: the roots and settings, one lock that says a watcher runs, and the
 * loop that hands each batch of changes to the same locked tree-file edit every writer
 * uses. Lost events mean a rescan of the root, which reuses the scan record. */
#include "driver/watch.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <malloc.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/showname.h"
#include "base/wfixpath.h"
#include "core/alloc.h"
#include "core/common.h"
#include "data/safefile.h"
#include "data/scanner.h"
#include "data/scanwalk.h"
#include "data/treeedit.h"
#include "data/watchloop.h"
#include "driver/env.h"
#include "driver/runstate.h"
#include "driver/watchstatus.h"
#include "driver/zub.h"
#include "records/nameset.h"

namespace {

/* What the watcher works with; run is zub's start-up, the same for both programs. */
struct Watch {
    zub_run *run;
    std::vector<std::string> roots;
    nameset *excludes = nullptr;
};

/* The roots: the arguments, else ZUBWATCH (':'-separated), else the home; each made a
 * physical path. false when one is no directory (reported). */
bool findRoots(Watch *w, int argc, char **argv, const char *home) {
    std::vector<std::string> named;
    for (int i = 1; i < argc; i++) named.push_back(argv[i]);
    const char *list = env_watch_roots(&w->run->settings);
    if (named.empty() && list && *list) {
        std::string all = list;
        for (size_t at = 0; at <= all.size();) {
            size_t end = all.find(':', at);
            if (end == std::string::npos) end = all.size();
            if (end > at) named.push_back(all.substr(at, end - at));
            at = end + 1;
        }
    }
    if (named.empty()) named.push_back(home);
    for (const auto &name : named) {
        char real[PATH_MAX];
        struct stat st;
        if (!realpath(name.c_str(), real) || stat(real, &st) != 0 || !S_ISDIR(st.st_mode) ||
            strlen(real) >= DD_MAXPATH) {
            fprintf(stderr, _("Zub: error: Permission denied to open directory %s\n"),
                    showname(stderr, name.c_str()));
            return false;
        }
        w->roots.push_back(real);
    }
    return true;
}

/* The root's lines are replaced by a scan of it in one rewrite, so that no run meanwhile
 * finds the file without them; the record makes the scan cheap. */
void rescan(Watch *w, const std::string &root) {
    zub_run *r = w->run;
    char line[DD_MAXPATH];
    memcpy(line, root.c_str(), root.size() + 1);
    int listed = scanwalk_line(line, &r->home, &r->homeFromEnv, w->excludes) == 0;
    char path[DD_MAXPATH];
    memcpy(path, root.c_str(), root.size() + 1);
    char *text = NULL;
    size_t size = 0;
    FILE *out = open_memstream(&text, &size);
    if (!out) malloc_error("rescan()");
    int scanned = scanSubtree(path, r->treeFile, out, &r->homeFromEnv, w->excludes, &r->scan);
    if (fclose(out) != 0) scanned = -1;
    if (scanned == 0) replaceTreeSubtree(r->treeFile, listed ? line : NULL, text, size);
    free(text);
    /* The scan's buffers are not needed until the next one. */
    malloc_trim(0);
}

/* The lock that tells zub -V a watcher runs; -1 when another one holds it (reported). */
int holdStatus(const char *cache) {
    char path[DD_MAXPATH];
    if (watchstatus_path(cache, path) != 0) return -2;
    std::string dir(path, strrchr(path, '/') - path);
    mkdir(cache, 0700);
    mkdir(dir.c_str(), 0700);
    int fd = zub_open_own(path, O_RDWR | O_CREAT, 0600);
    if (fd < 0) return -2;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        fprintf(stderr, _("Zub: error: Another zub-watch runs for this user already.\n"));
        close(fd);
        return -1;
    }
    char pid[32];
    int n = snprintf(pid, sizeof pid, "%ld\n", (long)getpid());
    if (ftruncate(fd, 0) != 0 || pwrite(fd, pid, (size_t)n, 0) != n) {
        /* Only the status line misses the number. */
    }
    return fd;
}

}  // namespace

int zubwatch_main(int argc, char **argv) {
    zub_run run;
    memset(&run, 0, sizeof run);
    if (zub_start_up(&run) >= 0) {
        releaseRun(&run);
        return 1;
    }
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "-h") == 0 || strcmp(argv[i], "--help") == 0) {
            printf("%s", _("Usage: zub-watch [DIRECTORY...]\n"
                           "Keeps the tree file current as directories are made, renamed and\n"
                           "removed below the directories named (else those of ZUBWATCH,\n"
                           "separated by ':', else the home). Stops on SIGTERM.\n"));
            releaseRun(&run);
            return 0;
        }
        if (argv[i][0] == '-') {
            fprintf(stderr, _("Zub: error: Unknown option %s\n"), showname(stderr, argv[i]));
            releaseRun(&run);
            return 2;
        }
    }
    Watch w;
    w.run = &run;
    if (!findRoots(&w, argc, argv, run.homeDir)) {
        releaseRun(&run);
        return 1;
    }
    /* The same excludes as a scan of zub's: the run's, else the exclude file's. */
    w.excludes = scanExcludes(&run);

    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGHUP);
    sigprocmask(SIG_BLOCK, &stops, NULL);
    int stop = signalfd(-1, &stops, SFD_CLOEXEC);
    int status = holdStatus(run.cacheDir);
    if (status == -1 || stop < 0) {
        if (stop >= 0) close(stop);
        releaseRun(&run);
        return 1;
    }

    watchloop_options options;
    options.roots = w.roots;
    options.homeFromEnv = &run.homeFromEnv;
    options.home = &run.home;
    options.excludes = w.excludes;
    options.pseudo = run.scan.pseudo;
    options.cap = watchloop_default_cap();
    options.inotifyOnly = env_watch_inotify(&run.settings);
    watchloop *loop = watchloop_open(&options);
    int rc = 1;
    if (loop) {
        /* What changed while no one watched. */
        for (const auto &root : w.roots) rescan(&w, root);
        /* Events of the rescan's time may name directories it listed already. */
        int unique = 2;
        watch_batch batch;
        int got;
        while ((got = watchloop_wait(loop, stop, &batch)) == 1) {
            if (!batch.rescan.empty()) {
                for (const auto &root : batch.rescan) rescan(&w, root);
                unique = 2;
            }
            if (batch.gone.empty() && batch.added.empty()) continue;
            editTreeFile(run.treeFile, batch.gone, batch.added, unique > 0);
            if (unique > 0) unique--;
        }
        rc = got == 0 ? 0 : 1;
        watchloop_close(loop);
    }
    if (status >= 0) close(status);
    close(stop);
    releaseRun(&run);
    return rc;
}
