/* Thin file-system wrappers and small path tests, and the rewrite that shows the current
 * directory in the user's spelling of HOME when HOME reaches the home directory through a
 * symbolic link (getcwd only ever reports the physical path). */
#include "base/zubdir.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/match.h"
#include "base/showname.h"
#include "core/common.h"
#include "records/Text.h"

enum { kOff = 0, kUndecided = 1, kOn = 2 };

static void decide_home_rewrite(home_spelling *h);

int zub_is_directory(const char *path) {
    struct stat st;
    return path && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

int zub_chdir(const char *path) { return chdir(path); }

int zub_rmdir(const char *path) { return rmdir(path); }

int zub_mkdir(const char *path, mode_t mode) { return mkdir(path, mode); }

void zub_make_file_dir(const char *file) {
    const char *slash = strrchr(file, '/');
    if (!slash || slash == file) return;
    char *dir = textNew(file);
    dir[slash - file] = '\0';
    if (!zub_is_directory(dir)) {
        if (zub_mkdir(dir, 0777) == 0)
            fprintf(stderr, _("Zub: creating directory %s\n"), showname(stderr, dir));
        else
            fprintf(stderr, _("Zub: error: Permission denied to create directory %s\n"),
                    showname(stderr, dir));
    }
    free(dir);
}

char *zub_getcwd(char *buffer, int size, home_spelling *h) {
    if (!buffer || size <= 0) return nullptr;
    char *result = getcwd(buffer, (size_t)size);
    /* On failure the buffer holds nothing worth rewriting. */
    if (result) replace_volume_path_HOME(buffer, size, h);
    return result;
}

static void decide_home_rewrite(home_spelling *hp) {
    home_spelling &h = *hp;
    h.state = kOff;
    /* Without a way back the current directory would be lost: leave it alone. */
    char start[DD_MAXPATH];
    if (!getcwd(start, sizeof start)) return;
    if (chdir(h.home) != 0) return;
    if (getcwd(h.real, sizeof h.real) && strcmp(h.real, h.home) != 0) {
        h.realLength = (int)strlen(h.real);
        memcpy(h.pattern, h.real, (size_t)h.realLength);
        h.pattern[h.realLength] = '*';
        h.pattern[h.realLength + 1] = '\0';
        h.state = kOn;
    }
    if (chdir(start) != 0) {
        /* Nothing better to do: the directory we came from is gone. */
    }
}

char *replace_volume_path_HOME(char *path, int size, home_spelling *hp) {
    if (!path || !hp) return path;
    home_spelling &h = *hp;
    if (h.state == kUndecided) decide_home_rewrite(hp);
    if (h.state != kOn || size <= 0) return path;
    if (!dd_match(path, h.pattern, 0)) return path;
    /* Wildcard characters in the real path can match a shorter path; the prefix to replace
     * must be there in full. */
    size_t length = strlen(path);
    if (length < (size_t)h.realLength) return path;

    const char *rest = path + h.realLength;
    size_t restLength = length - (size_t)h.realLength;
    if (h.homeLength <= h.realLength) {
        memmove(path + h.homeLength, rest, restLength + 1);
        memcpy(path, h.home, (size_t)h.homeLength);
        return path;
    }
    char work[DD_MAXPATH];
    size_t limit = (size_t)(size < DD_MAXPATH ? size : DD_MAXPATH) - 1;
    size_t n = (size_t)h.homeLength < limit ? (size_t)h.homeLength : limit;
    memcpy(work, h.home, n);
    size_t m = restLength < limit - n ? restLength : limit - n;
    memcpy(work + n, rest, m);
    work[n + m] = '\0';
    memcpy(path, work, n + m + 1);
    return path;
}

void home_spelling_set(home_spelling *hp, const char *home) {
    home_spelling &h = *hp;
    memset(&h, 0, sizeof h);
    /* Longer values cannot be shown in a path buffer anyway. */
    if (!home || strlen(home) >= sizeof h.home) return;
    h.homeLength = (int)strlen(home);
    memcpy(h.home, home, (size_t)h.homeLength + 1);
    h.state = kUndecided;
}

void rmDriveLetter(char *path, int *homeFromEnv) {
    if (!path || (homeFromEnv && *homeFromEnv)) return;
    char *slash = strchr(path, '/');
    if (!slash || slash == path) return;
    memmove(path, slash, strlen(slash) + 1);
}

int SpecialDir(const char *name) {
    if (!name || name[0] != '.') return 0;
    const char *rest = name[1] == '.' ? name + 2 : name + 1;
    return rest[0] == '\0' || rest[0] == '/';
}
