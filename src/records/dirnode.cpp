/* dirnode: a node of the browser's directory tree. The name and the children array are
 * owned; parent, up and down are plain references that freeing and copying never follow.
 * A tree built in one piece keeps its nodes, arrays and names in a few shared blocks
 * (held by the tree's top node) instead of millions of small allocations; the operations
 * here tell such memory by its address and leave it to the block. */
#include "records/dirnode.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "core/alloc.h"
#include "records/Text.h"
#include "records/recordarray.h"

static const RecordArrayNames dirnodeNames = {
    "setSizeOfDirnode(d, size)", "putElementAtDirnode(d, position, set)", "addToDirnode()"};
typedef RecordArray<dirnode, dirnode *, &dirnode::subdirs, dirnodeNames> Array;

static dirnode *deepCopy(dirnode *node) { return copyDirnode(node, 1); }
static void freeChild(dirnode *child) { freeDirnode(child, 1); }
static int inSharedStorage(const void *p);
static void releaseSharedStorage(dirnode *owner);
static void ownArray(dirnode *node);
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

void setSizeOfDirnode(dirnode *node, int n) {
    ownArray(node);
    Array::setSize(node, n);
}

void putElementAtDirnode(dirnode *child, int position, dirnode *node) {
    ownArray(node);
    Array::put(child, position, node);
}

void addToDirnode(dirnode *child, dirnode *node) {
    ownArray(node);
    Array::add(child, node);
}

void extendDirnode(dirnode *source, dirnode *destination) {
    ownArray(destination);
    Array::extend(source, destination);
}

void deepExtendDirnode(dirnode *source, dirnode *destination) {
    ownArray(destination);
    Array::extend(source, destination, deepCopy);
}

/* With cleanup 1 the child is freed, its own children too when deep is 1. */
void removeElementAtDirnode(int index, dirnode *node, int cleanup, int deep) {
    ownArray(node);
    Array::remove(index, node, cleanup, [deep](dirnode *child) { freeDirnode(child, deep); });
}

void insertElementAtDirnode(dirnode *child, int position, dirnode *node) {
    ownArray(node);
    Array::insert(child, position, node);
}

void freeDirnode(dirnode *node, int cleanup) {
    if (node == NULL) return;
    if (!inSharedStorage(NULL)) {
        if (cleanup == 1) free(node->name);
        Array::release(node, cleanup, freeChild);
        return;
    }
    int ownSubdirs = !inSharedStorage(node->subdirs);
    int ownRecord = !inSharedStorage(node);
    if (cleanup == 1) {
        if (!inSharedStorage(node->name)) free(node->name);
        for (int i = 0; i < node->size; i++) freeDirnode(node->subdirs[i], 1);
    }
    if (ownSubdirs) free(node->subdirs);
    /* the blocks go last: the array just freed may be one of them */
    if (cleanup == 1) releaseSharedStorage(node);
    if (ownRecord) free(node);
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

/* The shared blocks of every tree built in one piece; there are a few at most. */
typedef struct SharedBlock {
    dirnode *owner;
    char *start;
    size_t bytes;
} SharedBlock;
static SharedBlock *sharedBlocks;
static int sharedCount;

void dirnodeShareStorage(dirnode *owner, void *block, size_t bytes) {
    if (owner == NULL || block == NULL) return;
    sharedBlocks = (SharedBlock *)xreallocarray(sharedBlocks, (size_t)sharedCount + 1,
                                                sizeof *sharedBlocks, "dirnodeShareStorage()");
    sharedBlocks[sharedCount++] = SharedBlock{owner, (char *)block, bytes};
}

/* With NULL: whether any shared block exists at all. */
static int inSharedStorage(const void *p) {
    if (p == NULL) return sharedCount > 0;
    const char *c = (const char *)p;
    for (int i = 0; i < sharedCount; i++)
        if (c >= sharedBlocks[i].start && c < sharedBlocks[i].start + sharedBlocks[i].bytes)
            return 1;
    return 0;
}

static void releaseSharedStorage(dirnode *owner) {
    int kept = 0;
    for (int i = 0; i < sharedCount; i++) {
        if (sharedBlocks[i].owner == owner)
            free(sharedBlocks[i].start);
        else
            sharedBlocks[kept++] = sharedBlocks[i];
    }
    sharedCount = kept;
    if (sharedCount == 0) {
        free(sharedBlocks);
        sharedBlocks = NULL;
    }
}

/* A shared children array is exactly sized and cannot be resized: moves it to an array of
 * the node's own, with the capacity the array operations expect. */
static void ownArray(dirnode *node) {
    if (node == NULL || node->subdirs == NULL || !inSharedStorage(node->subdirs)) return;
    dirnode **own = (dirnode **)xmalloc(recordArrayCapacity(node->size) * sizeof *own,
                                        "setSizeOfDirnode(d, size)");
    memcpy(own, node->subdirs, (size_t)node->size * sizeof *own);
    node->subdirs = own;
}
