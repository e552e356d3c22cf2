/* dirnode: a node of the browser's directory tree. The name and the children array are
 * owned; parent, up and down are plain references that freeing and copying never follow. */
#include "dirnode.h"

#include <stdint.h>
#include <stdlib.h>

#include "Error.h"
#include "Text.h"
#include "recordarray.h"

static const RecordArrayNames dirnodeNames = {
    "setSizeOfDirnode(d, size)", "putElementAtDirnode(d, position, set)", "addToDirnode()"};

static dirnode *sameNode(dirnode *node) { return node; }
static dirnode *deepCopy(dirnode *node) { return copyDirnode(node, 1); }
static void printReference(const char *inner, const char *label, dirnode *reference, FILE *stream,
                           int showNull);

dirnode *dirnodeNew(dirnode *parent, dirnode *up, dirnode *down) {
    dirnode *node = (dirnode *)malloc(sizeof(dirnode));
    if (node == NULL) malloc_error("dirnodeNew()");
    node->name = NULL;
    node->x = 0;
    node->y = 0;
    node->parent = parent;
    node->subdirs = NULL;
    node->size = 0;
    node->up = up;
    node->down = down;
    node->fold = 0;
    return node;
}

char *dirnodeGetName(dirnode *node) { return node ? node->name : NULL; }

int dirnodeGetX(dirnode *node) { return node ? node->x : 0; }

int dirnodeGetY(dirnode *node) { return node ? node->y : 0; }

dirnode *dirnodeGetParent(dirnode *node) { return node ? node->parent : NULL; }

dirnode **dirnodeGetSubdirs(dirnode *node) { return node ? node->subdirs : NULL; }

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

int dirnodeHasSubdirs(dirnode *node) { return node && node->size > 0; }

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

int getSizeOfDirnode(dirnode *node) { return node ? node->size : 0; }

int isEmptyDirnode(dirnode *node) { return node == NULL || node->size <= 0; }

dirnode *elementAtDirnode(int index, dirnode *node) {
    if (node == NULL || index < 0 || index >= node->size) return NULL;
    return node->subdirs[index];
}

void setSizeOfDirnode(dirnode *node, int n) {
    if (node == NULL) return;
    recordArraySetSize(&node->subdirs, &node->size, n, dirnodeNames);
}

void putElementAtDirnode(dirnode *child, int position, dirnode *node) {
    if (node == NULL) return;
    recordArrayPut(&node->subdirs, &node->size, child, position, dirnodeNames);
}

void addToDirnode(dirnode *child, dirnode *node) {
    if (node == NULL) return;
    recordArrayAdd(&node->subdirs, &node->size, child, dirnodeNames);
}

void extendDirnode(dirnode *source, dirnode *destination) {
    if (source == NULL || destination == NULL) return;
    recordArrayExtend(&source->subdirs, &source->size, &destination->subdirs, &destination->size,
                      sameNode, dirnodeNames);
}

void deepExtendDirnode(dirnode *source, dirnode *destination) {
    if (source == NULL || destination == NULL) return;
    recordArrayExtend(&source->subdirs, &source->size, &destination->subdirs, &destination->size,
                      deepCopy, dirnodeNames);
}

void removeElementAtDirnode(int index, dirnode *node, int cleanup, int deep) {
    if (node == NULL || index < 0 || index >= node->size) return;
    if (cleanup == 1) freeDirnode(node->subdirs[index], deep);
    recordArrayRemove(&node->subdirs, &node->size, index, dirnodeNames);
}

void insertElementAtDirnode(dirnode *child, int position, dirnode *node) {
    if (node == NULL) return;
    recordArrayInsert(&node->subdirs, &node->size, child, position, dirnodeNames);
}

void freeDirnode(dirnode *node, int cleanup) {
    if (node == NULL) return;
    if (cleanup == 1) {
        free(node->name);
        for (int i = 0; i < node->size; i++) freeDirnode(node->subdirs[i], 1);
    }
    free(node->subdirs);
    free(node);
}

/* The copies' parent, up and down point where the source's did, as for any reference. */
dirnode *copyDirnode(dirnode *node, int deep) {
    if (node == NULL) return NULL;
    dirnode *copy = (dirnode *)malloc(sizeof(dirnode));
    if (copy == NULL) malloc_error("copyDirnode()");
    *copy = *node;
    copy->subdirs = NULL;
    copy->size = 0;
    if (deep == 1) {
        copy->name = textNew(node->name);
        deepExtendDirnode(node, copy);
    } else {
        extendDirnode(node, copy);
    }
    return copy;
}

static void printReference(const char *inner, const char *label, dirnode *reference, FILE *stream,
                           int showNull) {
    if (reference != NULL || showNull)
        fprintf(stream, "%sdirnode %s : %lu (reference)\n", inner, label,
                (unsigned long)(uintptr_t)reference);
}

void printDirnode(const char *indent, dirnode *node, FILE *stream, int showNull) {
    showNull = showNull == 1;
    if (indent == NULL) indent = "";
    if (node == NULL) {
        recordPrintNull(indent, stream, showNull);
        return;
    }
    char *inner = concat(indent, " ");
    fprintf(stream, "%s{\n", indent);
    if (node->name != NULL)
        fprintf(stream, "%stext name : %s\n", inner, node->name);
    else if (showNull)
        fprintf(stream, "%stext name : NULL\n", inner);
    fprintf(stream, "%sint x : %d\n", inner, node->x);
    fprintf(stream, "%sint y : %d\n", inner, node->y);
    printReference(inner, "parent", node->parent, stream, showNull);
    printReference(inner, "up", node->up, stream, showNull);
    printReference(inner, "down", node->down, stream, showNull);
    fprintf(stream, "%svrem_bool fold : %d\n", inner, node->fold);
    recordArrayPrint(inner, node->subdirs, node->size, stream, showNull, "dirnode subdirs",
                     [&](int i, dirnode *child) {
                         fprintf(stream, "%sdirnode subdirs[%d],\n", inner, i);
                         printDirnode(inner, child, stream, showNull);
                         fprintf(stream, "%s\\end dirnode[%d]\n", inner, i);
                     });
    fprintf(stream, "%s}\n", indent);
    free(inner);
}
