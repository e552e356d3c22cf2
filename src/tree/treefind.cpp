/* Search in the browser's tree. A step tests the cheap name pattern before it builds the
 * node's full path, so that a search that finds nothing stays one quick pass over the
 * visible tree; the backward walk uses the local previous-node step. */
#include "tree/treefind.h"

#include <string.h>

#include "base/match.h"
#include "tree/treemodel.h"
#include "tree/treemoves.h"

/* A '*', a pattern or a whole directory name, a second '*' and the terminator. */
#define WORK_PATTERN_SIZE (2048 + 4)

int validSearchDir(const char *pattern, dirnode *node, int exact, int ignoreCase) {
    char full[WORK_PATTERN_SIZE];
    if (!pattern || !node) return 0;
    size_t len = strlen(pattern);
    if (len + 3 > sizeof full) return 0;
    full[0] = '*';
    memcpy(full + 1, pattern, len);
    size_t end = len + 1;
    if (!exact) full[end++] = '*';
    full[end] = '\0';
    const char *slash = strrchr(full, '/');
    const char *namePattern = slash ? slash + 1 : full + 1;
    if (!dd_match(node->name ? node->name : "", namePattern, ignoreCase)) return 0;
    char path[TREE_PATH_SIZE];
    return dd_match(getNodeFullPath(node, path), full, ignoreCase);
}

dirnode *nextNodeCyclic(dirnode *node) {
    if (!node) return NULL;
    dirnode *next = getNodeNext(node);
    return next ? next : endOfRecursionOfDirnodeParent(node);
}

dirnode *prevNodeCyclic(dirnode *node) {
    if (!node) return NULL;
    if (!node->parent) return getLastDescendant(node);
    return getNodePrev(node);
}

dirnode *findDirInCycle(const char *pattern, dirnode *start, int exact, int ignoreCase) {
    if (!start) return NULL;
    dirnode *p = start;
    for (;;) {
        dirnode *r = nextNodeCyclic(p);
        if (r == start || validSearchDir(pattern, r, exact, ignoreCase)) return r;
        p = r;
    }
}

dirnode *findDirInCyclePrev(const char *pattern, dirnode *start, int exact, int ignoreCase) {
    if (!start) return NULL;
    dirnode *r = start;
    do {
        r = prevNodeCyclic(r);
    } while (r != start && !validSearchDir(pattern, r, exact, ignoreCase));
    return r;
}
