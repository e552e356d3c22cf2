/* The raw-path side file of the shell integration. The go script keeps its own format for
 * everyone; this file carries the same target as plain bytes, which the integration reads
 * as data, so that names with a double quote, a backslash or a line break are reached too. */
#include "data/gopath.h"

#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/showname.h"
#include "core/common.h"
#include "data/safefile.h"

static int sideName(char *out, size_t size, const char *goFile, const char *leaf);
static size_t passedLength(const char *rawPath);

/* For a shell that cannot hold every byte of a name either (tcsh): the directory becomes
 * the target of the symbolic link "zubgo.link" beside the go script, which the shell
 * enters resolved; no link when the run leads nowhere. The go script's directory is the
 * integration's private one; anything there but a link of that name is left alone. */
static int writeLink(const char *goFile, const char *rawPath) {
    char name[DD_MAXPATH + 16];
    if (sideName(name, sizeof name, goFile, "zubgo.link") != 0) return -1;
    struct stat st;
    if (lstat(name, &st) == 0) {
        if (!S_ISLNK(st.st_mode) || unlink(name) != 0) {
            fprintf(stderr, _("Zub: error: Write access to file %s denied.\n"),
                    showname(stderr, name));
            return -1;
        }
    }
    if (passedLength(rawPath) > 0 && rawPath[0] == '/' && symlink(rawPath, name) != 0) {
        fprintf(stderr, _("Zub: error: Write access to file %s denied.\n"), showname(stderr, name));
        return -1;
    }
    return 0;
}

/* A cut path could name some other directory: one too long for a path buffer is not passed
 * on at all, as if there were none. */
static size_t passedLength(const char *rawPath) {
    size_t length = rawPath ? strlen(rawPath) : 0;
    return length >= DD_MAXPATH ? 0 : length;
}

int gopath_has_backslash(const char *rawPath) {
    return passedLength(rawPath) > 0 && strchr(rawPath, '\\') != NULL;
}

/* The file leaf in the go script's directory: 0, or -1 when the name does not fit. */
static int sideName(char *out, size_t size, const char *goFile, const char *leaf) {
    const char *slash = strrchr(goFile, '/');
    int dirLength = slash ? (int)(slash - goFile) + 1 : 0;
    int written = snprintf(out, size, "%.*s%s", dirLength, goFile, leaf);
    return written < 0 || (size_t)written >= size ? -1 : 0;
}

int gopath_write(const char *goFile, const char *rawPath, int wanted) {
    if (!wanted) return 0;
    if (wanted == 2) return writeLink(goFile, rawPath);
    char name[DD_MAXPATH + 16];
    if (sideName(name, sizeof name, goFile, "zubgo.path") != 0) return -1;
    /* Truncated only once it is known to be our own regular file, not a link. */
    int fd = zub_open_own(name, O_WRONLY | O_CREAT, 0600);
    int ok = fd >= 0;
    if (ok) {
        size_t length = passedLength(rawPath);
        /* An integration may have made the file itself, with its umask. */
        ok = fchmod(fd, 0600) == 0 && ftruncate(fd, 0) == 0 &&
             (length == 0 || zub_write_all(fd, rawPath, length + 1) == 0);
        if (!ok) {
            /* A half-written path must not be followed: leave the file empty if we can. */
            int emptied = ftruncate(fd, 0);
            (void)emptied;
        }
        if (close(fd) != 0) ok = 0;
    }
    if (!ok)
        fprintf(stderr, _("Zub: error: Write access to file %s denied.\n"), showname(stderr, name));
    return ok ? 0 : -1;
}
