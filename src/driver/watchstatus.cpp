/* The watcher's status file: held locked by a running zub-watch, read by zub -V to say
 * whether one runs and how fresh the tree file is. */
#include "driver/watchstatus.h"

#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "core/common.h"
#include "data/safefile.h"

int watchstatus_path(const char *cache, char *out) {
    out[0] = '\0';
    if (!cache[0]) return -1;
    int n = snprintf(out, DD_MAXPATH, "%s/zub/watcher", cache);
    if (n < 0 || n >= DD_MAXPATH) {
        out[0] = '\0';
        return -1;
    }
    return 0;
}

void print_watch_status(const char *cache, const char *treefile) {
    char path[DD_MAXPATH];
    if (watchstatus_path(cache, path) != 0) return;
    int fd = zub_open_own(path, O_RDONLY, 0);
    if (fd < 0) return;
    char text[32] = "";
    ssize_t n = pread(fd, text, sizeof text - 1, 0);
    text[n > 0 ? n : 0] = '\0';
    if (flock(fd, LOCK_SH | LOCK_NB) != 0)
        printf(_("Watcher: running, process %ld.\n"), strtol(text, NULL, 10));
    else
        printf("%s", _("Watcher: not running.\n"));
    close(fd);
    struct stat st;
    if (stat(treefile, &st) == 0) {
        char when[64];
        struct tm tm;
        localtime_r(&st.st_mtime, &tm);
        strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &tm);
        printf(_("Tree file last changed %s, %ld seconds ago.\n"), when,
               (long)(time(NULL) - st.st_mtime));
    }
}
