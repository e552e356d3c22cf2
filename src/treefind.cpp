/* Search in the browser's tree. A step tests the cheap name pattern before it builds the
 * node's full path, so that a search that finds nothing stays one quick pass over the
 * visible tree; the backward walk uses the local previous-node step. */
#include "treefind.h"

#include <string.h>

#include "match.h"
#include "treemodel.h"
#include "treemoves.h"

/* A '*', a pattern or a whole directory name, a second '*' and the terminator. */
#define WORK_PATTERN_SIZE (2048 + 4)
// Highest value of the used count: search holds 256 bytes, so index 255 stays free for the
// terminator.
#define FIELD_LIMIT 255

// Wraps the pattern in stars and tests the node's name against the part after the last slash, then
// the full path against the whole. For "src/tr", not exact, full is "*src/tr*" and the name must
// match "tr*".
int validSearchDir(const char *pattern, dirnode *node, int exact, int ignoreCase) {
    static char full[WORK_PATTERN_SIZE];
    if (!pattern || !node) return 0;
    size_t len = strlen(pattern);
    // Two stars and the terminator need three bytes more than the pattern; a longer pattern
    // matches nothing.
    if (len + 3 > sizeof full) return 0;
    full[0] = '*';
    memcpy(full + 1, pattern, len);
    size_t end = len + 1;
    if (!exact) full[end++] = '*';
    full[end] = '\0';
    const char *slash = strrchr(full, '/');
    // Without a slash the leading star is skipped, so the name must begin with the pattern.
    const char *namePattern = slash ? slash + 1 : full + 1;
    if (!dd_match(node->name ? node->name : "", namePattern, ignoreCase)) return 0;
    return dd_match(getNodeFullPath(node), full, ignoreCase);
}

dirnode *nextNodeCiclic(dirnode *node) {
    if (!node) return NULL;
    dirnode *next = getNodeNext(node);
    return next ? next : endOfRecursionOfDirnodeParent(node);
}

dirnode *prevNodeCiclic(dirnode *node) {
    if (!node) return NULL;
    // Tested first because getNodePrev returns the top node itself, which would stall a backward
    // walk there.
    if (!node->parent) return getLastDescendant(node);
    return getNodePrev(node);
}

dirnode *findDirInCicle(const char *pattern, dirnode *start, int exact, int ignoreCase) {
    if (!start) return NULL;
    dirnode *p = start;
    for (;;) {
        dirnode *r = nextNodeCiclic(p);
        // Coming back to start ends the walk even without a match, so the loop makes at most one
        // round.
        if (r == start || validSearchDir(pattern, r, exact, ignoreCase)) return r;
        p = r;
    }
}

dirnode *findDirInCiclePrev(const char *pattern, dirnode *start, int exact, int ignoreCase) {
    if (!start) return NULL;
    dirnode *r = start;
    do {
        r = prevNodeCiclic(r);
    } while (r != start && !validSearchDir(pattern, r, exact, ignoreCase));
    return r;
}

// The first byte of search only picks the direction; the pattern begins at the second.
static void searchFromCursor(zub_cwin *win, int ignoreCase) {
    if (win->search[0] == '/')
        win->cursor = findDirInCicle(win->search + 1, win->cursor, 0, ignoreCase);
    else
        win->cursor = findDirInCiclePrev(win->search + 1, win->cursor, 0, ignoreCase);
}

void searchEnter(zub_cwin *win, int key, int *used) {
    win->searchMode = 1;
    win->search[0] = (char)key;
    win->search[1] = '\0';
    *used = 1;
}

void searchAddChar(zub_cwin *win, int key, int *used, int ignoreCase) {
    if (*used < FIELD_LIMIT) {
        win->search[*used] = (char)(key & 0xFF);
        (*used)++;
        win->search[*used] = '\0';
    }
    // A count of 1 means only the direction is there, and an empty pattern would become bare
    // stars.
    if (*used > 1) searchFromCursor(win, ignoreCase);
}

void searchDelete(zub_cwin *win, int *used) {
    if (*used == 1) {
        // The direction byte and the count of 1 stay as they are; only the mode changes.
        win->searchMode = 0;
    } else if (*used > 1) {
        (*used)--;
        win->search[*used] = '\0';
    }
}

void searchRepeat(zub_cwin *win, int used, int ignoreCase) {
    if (used > 1) searchFromCursor(win, ignoreCase);
}

void sameNameSearch(zub_cwin *win, int forward, int ignoreCase) {
    dirnode *c = win->cursor;
    if (!c || !c->name) return;
    // With exact set no closing star is added, so "src" does not stop at "src2".
    win->cursor = forward ? findDirInCicle(c->name, c, 1, ignoreCase)
                          : findDirInCiclePrev(c->name, c, 1, ignoreCase);
}
