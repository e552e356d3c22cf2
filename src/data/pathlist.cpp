/* The ban, exclude and filter tests. A ban entry too long to take its "/" and "*" suffix in a
 * path buffer gets a buffer of its own, so long entries still ban. */
#include "data/pathlist.h"

#include <stdlib.h>
#include <string.h>

#include "base/match.h"
#include "core/common.h"
#include "records/Text.h"

int pathInNameset(const char *path, nameset *set) {
    if (path == NULL || isEmptyNamesetArray(set)) return -1;
    char below[DD_MAXPATH + 2];
    int n = getSizeOfNamesetArray(set);
    for (int i = 0; i < n; i++) {
        const char *pattern = elementAtNamesetArray(i, set);
        if (pattern == NULL) continue;
        if (dd_match(path, pattern, 1)) return i;
        size_t plen = strlen(pattern);
        char *buffer = below;
        if (plen + 3 > sizeof below) buffer = textNewSize((int)plen + 3);
        memcpy(buffer, pattern, plen);
        strcpy(buffer + plen, "/*");
        int hit = dd_match(path, buffer, 1);
        if (buffer != below) free(buffer);
        if (hit) return i;
    }
    return -1;
}

int check_filter(const char *path, nameset *filters) {
    if (isEmptyNamesetArray(filters)) return 0;
    int n = getSizeOfNamesetArray(filters);
    for (int i = 0; i < n; i++) {
        const char *filter = elementAtNamesetArray(i, filters);
        if (filter != NULL && path != NULL && dd_match(path, filter, 1)) return 0;
    }
    return 1;
}

int pathlist_left_out(const char *path, nameset *bans, nameset *filters) {
    return pathInNameset(path, bans) != -1 || check_filter(path, filters);
}
