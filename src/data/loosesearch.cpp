/* The looser second try: the lines of the tree files (and the visited directories) held
 * against the fragment's parts component by component (base/loosematch), with the same
 * ban, filter and duplicate tests as the usual search. It reads each file once more,
 * which only a search that found nothing pays. */
#include "data/loosesearch.h"

#include <stdlib.h>
#include <string.h>

#include "data/pathlist.h"
#include "data/treereader.h"
#include "records/Text.h"

static void keepLoose(const LooseSearch *search, char *line, size_t len, const char *prefix,
                      size_t prefixLen);

static void quietLongLine(void *) {}

/* line (len bytes, modifiable) as the usual search reads it: one trailing '/' taken off,
 * matched as stored, before any prefix. */
static void keepLoose(const LooseSearch *search, char *line, size_t len, const char *prefix,
                      size_t prefixLen) {
    if (len > 1 && line[len - 1] == '/' && line[len - 2] != ':') line[--len] = '\0';
    if (len == 0 || !looseMatch(search->pattern, line, len)) return;
    if (prefixLen + len > TREE_LINE_MAX) return;
    char full[DD_MAXPATH];
    memcpy(full, prefix, prefixLen);
    memcpy(full + prefixLen, line, len + 1);
    if (pathInNameset(full, search->bans) != -1 || check_filter(full, search->filters)) return;
    char *copy = textNew(full);
    if (!addUnlessDouble(copy, dupIndexHash(copy), search->found, search->index)) free(copy);
}

void looseSearchTreeFile(const LooseSearch *search, const char *treefile, int relative) {
    TreeReader r;
    if (treefile == NULL || treeReaderOpen(&r, treefile, 1) != 0) return;
    r.onLongLine = quietLongLine;
    size_t prefixLen = relative ? treePrefixLen(treefile) : 0;
    char *line;
    size_t len;
    while ((line = treeReaderNext(&r, &len)) != NULL)
        keepLoose(search, line, len, treefile, prefixLen);
    treeReaderClose(&r);
}

void looseSearchPaths(const LooseSearch *search, const char *const *paths, size_t count) {
    char line[DD_MAXPATH];
    for (size_t i = 0; i < count; i++) {
        size_t len = strlen(paths[i]);
        if (len == 0 || len >= TREE_LINE_MAX) continue;
        memcpy(line, paths[i], len + 1);
        keepLoose(search, line, len, "", 0);
    }
}
