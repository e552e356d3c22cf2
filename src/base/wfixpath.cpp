/* Path normalisation: every path the program compares or stores is first brought into
 * one form (forward slashes, lower-case drive letter, no empty or "." components, ".."
 * kept as text, no trailing slash), so that plain string tests work on paths. */
#include "base/wfixpath.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/alloc.h"
#include "core/common.h"

static void fixpath(char *path, int size, int backslash);

/* backslash: 1 when a backslash separates too, as in paths typed or stored by the program;
 * 0 for paths read from the disk, where it is a name character like any other. */
static int is_sep(char c, int backslash) { return c == '/' || (backslash && c == '\\'); }

/* 1 when path already has the internal form and fits: an absolute path without
 * backslashes, empty or "." components and trailing slash, which the rewrite would copy
 * unchanged. Tree files hold such lines by the million. */
static int alreadyNormal(const char *path, int size, int backslash) {
    if (path[0] != '/') return 0;
    int i = 1;
    for (; path[i]; i++) {
        char c = path[i];
        if (backslash && c == '\\') return 0;
        if (c == '/' && (path[i - 1] == '/' || path[i + 1] == '\0')) return 0;
        if (c == '.' && path[i - 1] == '/' && (path[i + 1] == '/' || path[i + 1] == '\0')) return 0;
    }
    return i < size;
}

void zub_fixpath(char *path, int size) { fixpath(path, size, 1); }

void zub_fixpath_names(char *path, int size) { fixpath(path, size, 0); }

static void fixpath(char *path, int size, int backslash) {
    if (!path || size <= 0) return;
    if (alreadyNormal(path, size, backslash)) return;

    /* Program buffers are DD_MAXPATH bytes: those need no allocation. */
    char local[DD_MAXPATH];
    char *out = local;
    if (size > DD_MAXPATH) {
        out = (char *)xmalloc((size_t)size, "zub_fixpath()");
    }
    const int limit = size - 1; /* characters that fit with the terminating NUL */
    int count = 0;
    int drive = 0;
    const char *in = path;

    if (((in[0] >= 'a' && in[0] <= 'z') || (in[0] >= 'A' && in[0] <= 'Z')) && in[1] == ':') {
        if (limit >= 2) {
            out[count++] = (char)(in[0] | 0x20);
            out[count++] = ':';
            drive = 1;
        }
        in += 2;
    }

    if (is_sep(in[0], backslash)) {
        if (count < limit) out[count++] = '/';
        in++;
    } else if (in[0] == '.' && in[1] == '\0') {
        /* A lone dot (after a drive or not) is kept exactly as written. */
        if (out != local) free(out);
        return;
    } else if (in[0] == '.' && is_sep(in[1], backslash)) {
        if (count + 2 <= limit) {
            out[count++] = '.';
            out[count++] = '/';
        }
        in += 2;
    }

    while (*in && count < limit) {
        if (is_sep(*in, backslash)) {
            in++;
            continue;
        }
        if (in[0] == '.' && (in[1] == '\0' || is_sep(in[1], backslash))) {
            in++;
            continue;
        }
        if (count > 0 && out[count - 1] != '/') {
            /* No separator without room for at least one character after it. */
            if (count + 1 >= limit) break;
            out[count++] = '/';
        }
        /* A component longer than the room left is cut at the end of the buffer. */
        while (*in && !is_sep(*in, backslash) && count < limit) out[count++] = *in++;
    }

    if (drive && count == 2 && count < limit) out[count++] = '/';
    if (count == 0 && limit > 0) out[count++] = '/';
    out[count] = '\0';
    memcpy(path, out, (size_t)count + 1);
    if (out != local) free(out);
}

size_t zub_tidypath(char *path, size_t len) {
    size_t out = 0;
    for (size_t i = 0; i < len; i++) {
        if (path[i] == '/' && out > 0 && path[out - 1] == '/') continue;
        path[out++] = path[i];
    }
    if (out > 1 && path[out - 1] == '/') out--;
    return out;
}
