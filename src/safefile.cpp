/* Whole-file rewrites: the new contents go to a temporary file in the same directory as
 * the file they replace, and only a completely written, synced file is renamed over it.
 * An interrupted run, a full disk or a write error so leaves the old file whole. */
#include "safefile.h"

#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

/* The file a rewrite must replace: a symbolic link is kept and its target rewritten. */
static int resolveTarget(const char *name, char *target, size_t size) {
    struct stat st;
    if (lstat(name, &st) == 0 && S_ISLNK(st.st_mode)) {
        char *real = realpath(name, NULL);
        if (real) {
            size_t len = strlen(real);
            if (len >= size) {
                free(real);
                errno = ENAMETOOLONG;
                return -1;
            }
            memcpy(target, real, len + 1);
            free(real);
            return 0;
        }
        /* A dangling link: write where it points, relative to the link's directory. */
        char link[DD_MAXPATH];
        ssize_t n = readlink(name, link, sizeof link - 1);
        if (n < 0) return -1;
        link[n] = '\0';
        if (link[0] == '/') {
            if ((size_t)n >= size) return errno = ENAMETOOLONG, -1;
            memcpy(target, link, n + 1);
            return 0;
        }
        const char *slash = strrchr(name, '/');
        size_t dirlen = slash ? (size_t)(slash - name + 1) : 0;
        if (dirlen + n >= size) return errno = ENAMETOOLONG, -1;
        memcpy(target, name, dirlen);
        memcpy(target + dirlen, link, n + 1);
        return 0;
    }
    size_t len = strlen(name);
    if (len >= size) {
        errno = ENAMETOOLONG;
        return -1;
    }
    memcpy(target, name, len + 1);
    return 0;
}

FILE *zub_newfile_open(zub_newfile *nf, const char *name) {
    nf->fp = NULL;
    nf->temp[0] = '\0';
    if (resolveTarget(name, nf->target, sizeof nf->target) != 0) return NULL;
    int written = snprintf(nf->temp, sizeof nf->temp, "%s.XXXXXX", nf->target);
    if (written < 0 || (size_t)written >= sizeof nf->temp) {
        errno = ENAMETOOLONG;
        return NULL;
    }
    int fd = mkstemp(nf->temp);
    if (fd < 0) {
        nf->temp[0] = '\0';
        return NULL;
    }
    /* mkstemp makes the file private; keep the old file's mode, or the usual one. */
    struct stat st;
    mode_t mode;
    if (stat(nf->target, &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    if (fchmod(fd, mode) != 0) { /* not fatal: the data matters more than its mode */
    }
    nf->fp = fdopen(fd, "w");
    if (!nf->fp) {
        int saved = errno;
        close(fd);
        unlink(nf->temp);
        nf->temp[0] = '\0';
        errno = saved;
    }
    return nf->fp;
}

int zub_newfile_commit(zub_newfile *nf) {
    if (!nf->fp) return -1;
    int failed = fflush(nf->fp) != 0 || ferror(nf->fp);
    if (!failed && fsync(fileno(nf->fp)) != 0) failed = 1;
    if (fclose(nf->fp) != 0) failed = 1;
    nf->fp = NULL;
    if (!failed && rename(nf->temp, nf->target) != 0) failed = 1;
    if (failed) {
        int saved = errno;
        unlink(nf->temp);
        errno = saved;
    }
    nf->temp[0] = '\0';
    return failed ? -1 : 0;
}

void zub_newfile_abort(zub_newfile *nf) {
    if (nf->fp) fclose(nf->fp);
    nf->fp = NULL;
    if (nf->temp[0]) unlink(nf->temp);
    nf->temp[0] = '\0';
}
