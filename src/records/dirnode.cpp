/* dirnode: a node of the browser's directory tree. The name and the children array are
 * owned; parent, up and down are plain references that freeing and copying never follow. */
#include "dirnode.h"

#include <stdint.h>
#include <stdlib.h>

#include "Text.h"
#include "recordarray.h"

static const RecordArrayNames dirnodeNames = {
    "setSizeOfDirnode(d, size)", "putElementAtDirnode(d, position, set)", "addToDirnode()"};
typedef RecordArray<dirnode, dirnode *, &dirnode::subdirs, dirnodeNames> Array;

static dirnode *deepCopy(dirnode *node) { return copyDirnode(node, 1); }
static void freeChild(dirnode *child) { freeDirnode(child, 1); }
static void printReference(const char *inner, const char *label, dirnode *reference, FILE *stream,
                           int showNull);

dirnode *dirnodeNew(dirnode *parent, dirnode *up, dirnode *down) {
    dirnode *node = Array::make("dirnodeNew()");
    node->name = NULL;
    node->x = 0;
    node->y = 0;
    node->parent = parent;
    node->up = up;
    node->down = down;
    node->fold = 0;
    return node;
}

char *dirnodeGetName(dirnode *node) { return node ? node->name : NULL; }

int dirnodeGetX(dirnode *node) { return node ? node->x : 0; }

int dirnodeGetY(dirnode *node) { return node ? node->y : 0; }

dirnode *dirnodeGetParent(dirnode *node) { return node ? node->parent : NULL; }

dirnode **dirnodeGetSubdirs(dirnode *node) { return Array::array(node); }

dirnode *dirnodeGetUp(dirnode *node) { return node ? node->up : NULL; }

dirnode *dirnodeGetDown(dirnode *node) { return node ? node->down : NULL; }

vrem_bool dirnodeFold(dirnode *node) { return node ? node->fold : 0; }

dirnode *dirnodeSetName(char *name, dirnode *node) {
    if (node) node->name = name;
    return node;
}

void dirnodeSetX(int x, dirnode *node) {
    if (node) node->x = x;
}

void dirnodeSetY(int y, dirnode *node) {
    if (node) node->y = y;
}

void dirnodeSetParent(dirnode *parent, dirnode *node) {
    if (node) node->parent = parent;
}

void dirnodeSetUp(dirnode *up, dirnode *node) {
    if (node) node->up = up;
}

void dirnodeSetDown(dirnode *down, dirnode *node) {
    if (node) node->down = down;
}

void dirnodeSetFold(vrem_bool fold, dirnode *node) {
    if (node) node->fold = fold;
}

int dirnodeHasName(dirnode *node) { return node && node->name != NULL; }

int dirnodeHasParent(dirnode *node) { return node && node->parent != NULL; }

int dirnodeHasUp(dirnode *node) { return node && node->up != NULL; }

int dirnodeHasDown(dirnode *node) { return node && node->down != NULL; }

int dirnodeHasSubdirs(dirnode *node) { return Array::has(node); }

dirnode *endOfRecursionOfDirnodeParent(dirnode *node) {
    if (node == NULL) return NULL;
    while (node->parent != NULL) node = node->parent;
    return node;
}

dirnode *endOfRecursionOfDirnodeUp(dirnode *node) {
    if (node == NULL) return NULL;
    while (node->up != NULL) node = node->up;
    return node;
}

dirnode *endOfRecursionOfDirnodeDown(dirnode *node) {
    if (node == NULL) return NULL;
    while (node->down != NULL) node = node->down;
    return node;
}

int getSizeOfDirnode(dirnode *node) { return Array::size(node); }

int isEmptyDirnode(dirnode *node) { return Array::isEmpty(node); }

dirnode *elementAtDirnode(int index, dirnode *node) { return Array::elementAt(index, node); }

void setSizeOfDirnode(dirnode *node, int n) { Array::setSize(node, n); }

void putElementAtDirnode(dirnode *child, int position, dirnode *node) {
    Array::put(child, position, node);
}

void addToDirnode(dirnode *child, dirnode *node) { Array::add(child, node); }

void extendDirnode(dirnode *source, dirnode *destination) { Array::extend(source, destination); }

void deepExtendDirnode(dirnode *source, dirnode *destination) {
    Array::extend(source, destination, deepCopy);
}

/* With cleanup 1 the child is freed, its own children too when deep is 1. */
void removeElementAtDirnode(int index, dirnode *node, int cleanup, int deep) {
    Array::remove(index, node, cleanup, [deep](dirnode *child) { freeDirnode(child, deep); });
}

void insertElementAtDirnode(dirnode *child, int position, dirnode *node) {
    Array::insert(child, position, node);
}

void freeDirnode(dirnode *node, int cleanup) {
    if (node != NULL && cleanup == 1) free(node->name);
    Array::release(node, cleanup, freeChild);
}

/* The copies' parent, up and down point where the source's did, as for any reference. */
dirnode *copyDirnode(dirnode *node, int deep) {
    dirnode *copy = Array::copy(node, deep, deepCopy, "copyDirnode()");
    if (copy != NULL && deep == 1) copy->name = textNew(node->name);
    return copy;
}

static void printReference(const char *inner, const char *label, dirnode *reference, FILE *stream,
                           int showNull) {
    if (reference != NULL || showNull)
        fprintf(stream, "%sdirnode %s : %lu (reference)\n", inner, label,
                (unsigned long)(uintptr_t)reference);
}

void printDirnode(const char *indent, dirnode *node, FILE *stream, int showNull) {
    Array::print(
        indent, node, stream, showNull, "dirnode subdirs",
        [&](const char *inner, int show) {
            if (node->name != NULL)
                fprintf(stream, "%stext name : %s\n", inner, node->name);
            else if (show)
                fprintf(stream, "%stext name : NULL\n", inner);
            fprintf(stream, "%sint x : %d\n", inner, node->x);
            fprintf(stream, "%sint y : %d\n", inner, node->y);
            printReference(inner, "parent", node->parent, stream, show);
            printReference(inner, "up", node->up, stream, show);
            printReference(inner, "down", node->down, stream, show);
            fprintf(stream, "%svrem_bool fold : %d\n", inner, node->fold);
        },
        [&](const char *inner, int i, dirnode *child, int show) {
            fprintf(stream, "%sdirnode subdirs[%d],\n", inner, i);
            printDirnode(inner, child, stream, show);
            fprintf(stream, "%s\\end dirnode[%d]\n", inner, i);
        });
}
