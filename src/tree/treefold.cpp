/* Folding and zoom: hiding the children of chosen nodes, and narrowing the view to a
 * subtree with a stack of steps that can be undone one by one. */
#include "tree/treefold.h"

#include <string.h>

#include "base/wfixpath.h"
#include "records/Text.h"
#include "tree/treemodel.h"

// Changes what the view shows by setting fold flags or by detaching a node from its parent, and
// then recomputes positions and the last line. Zooming keeps the detached node's parent and
// sibling links in an entry on a stack, and unzooming copies them back. The entry names, each a
// path within the view it was pushed from, join into the prefix that turns a view path into a full
// one.
static void relayout(dirnode *node, int *lastLine);

// Starts from the top of the view because a fold moves the lines of the nodes displayed after it
// too.
static void relayout(dirnode *node, int *lastLine) {
    dirnode *top = endOfRecursionOfDirnodeParent(node);
    setXYTree(top);
    if (lastLine) *lastLine = dirnodeGetY(getLastDescendant(top));
}

void setFold(dirnode *node, int value, int *lastLine) {
    if (!node || node->size <= 0) return;
    node->fold = value;
    relayout(node, lastLine);
}

void condenseSubdirs(dirnode *node, int *lastLine) {
    if (!node || node->fold || node->size <= 0) return;
    for (int i = 0; i < node->size; i++)
        if (node->subdirs[i]->size > 0) node->subdirs[i]->fold = 1;
    relayout(node, lastLine);
}

void condense(dirnode *node, int *lastLine) {
    if (node && node->parent) condenseSubdirs(node->parent, lastLine);
}

void setFold_tree(dirnode *node, int *value) {
    if (!node || !value || node->size <= 0) return;
    node->fold = *value;
    for (int i = 0; i < node->size; i++) setFold_tree(node->subdirs[i], value);
}

void setFold_sub(dirnode *node, int value, int *lastLine) {
    if (!node) return;
    setFold_tree(node, &value);
    // setFold_tree has marked node as well, so it is opened again here.
    node->fold = 0;
    relayout(node, lastLine);
}

int setFold_all(dirnode *node, int value, int *lastLine) {
    if (!node) return lastLine ? *lastLine : 0;
    dirnode *top = endOfRecursionOfDirnodeParent(node);
    setFold_tree(top, &value);
    top->fold = 0;
    relayout(top, lastLine);
    return lastLine ? *lastLine : dirnodeGetY(getLastDescendant(top));
}

dirnode *pushZoom(dirnode *zoomStack, dirnode *node, int *lastLine) {
    if (!zoomStack || !node) return NULL;
    if (!node->parent) return node;
    dirnode *entry = dirnodeNew(node->parent, node->up, node->down);
    char path[TREE_PATH_SIZE];
    // The path has to be taken while node->parent is still set, since getNodeFullPath gives "/"
    // for a node without one.
    dirnodeSetName(textNew(getNodeFullPath(node, path)), entry);
    addToDirnode(entry, zoomStack);
    node->parent = NULL;
    node->up = NULL;
    node->down = NULL;
    node->x = 0;
    node->y = 0;
    setXYTree(node);
    if (lastLine) *lastLine = dirnodeGetY(getLastDescendant(node));
    return node;
}

dirnode *popZoom(dirnode *zoomStack, dirnode *node, int *lastLine) {
    if (!zoomStack || !node || zoomStack->size <= 0) return NULL;
    int last = zoomStack->size - 1;
    dirnode *entry = zoomStack->subdirs[last];
    dirnode *top = endOfRecursionOfDirnodeParent(node);
    // The parent's subdirs array still lists top, so restoring its own three links is enough to
    // reattach it.
    top->parent = entry->parent;
    top->up = entry->up;
    top->down = entry->down;
    removeElementAtDirnode(last, zoomStack, 1, 1);
    // With zooms nested, this climb ends at the top of the zoom before, whose parent is still
    // NULL.
    dirnode *newTop = endOfRecursionOfDirnodeParent(top);
    newTop->x = 0;
    newTop->y = 0;
    setXYTree(newTop);
    if (lastLine) *lastLine = dirnodeGetY(getLastDescendant(newTop));
    return newTop;
}

char *getZoomStackPath(dirnode *zoomStack, char *buffer) {
    buffer[0] = '\0';
    if (!zoomStack) return buffer;
    size_t used = 0;
    for (int i = 0; i < zoomStack->size; i++) {
        const char *name = zoomStack->subdirs[i]->name ? zoomStack->subdirs[i]->name : "";
        size_t len = strlen(name);
        // A name that does not fit whole is skipped, not cut.
        if (used + len <= ZOOM_PATH_SIZE - 1) {
            memcpy(buffer + used, name, len + 1);
            used += len;
        }
        // Entry names begin with '/' themselves, so "/usr" and "/lib" join as "/usr//lib";
        // getZoomedFullPath normalises the result.
        if (i + 1 < zoomStack->size && used + 1 <= ZOOM_PATH_SIZE - 1) {
            buffer[used++] = '/';
            buffer[used] = '\0';
        }
    }
    return buffer;
}

char *getZoomedFullPath(dirnode *zoomStack, dirnode *node, char *buffer) {
    getZoomStackPath(zoomStack, buffer);
    size_t used = strlen(buffer);
    char path[TREE_PATH_SIZE];
    getNodeFullPath(node, path);
    size_t len = strlen(path);
    // used is at most ZOOM_PATH_SIZE - 1, so the subtraction cannot wrap.
    if (used + len > ZOOM_PATH_SIZE - 1) len = ZOOM_PATH_SIZE - 1 - used;
    memcpy(buffer + used, path, len);
    buffer[used + len] = '\0';
    zub_fixpath_names(buffer, ZOOM_PATH_SIZE);
    return buffer;
}
