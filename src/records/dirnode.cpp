/* dirnode: a node of the browser's directory tree. The name and the children array are
 * owned; parent, up and down are plain references that freeing and copying never follow.
 * A tree built in one piece keeps its nodes, arrays and names in a few shared blocks
 * (held by the tree's top node) instead of millions of small allocations; each node's
 * storage bits say which of its parts lie there, and the operations here leave those to
 * the block. */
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
static void releaseSharedStorage(dirnode *owner, int withBlocks);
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
    node->storage = 0;
    return node;
}

/* The shared blocks a top node owns; there are a few at most. */
typedef struct TopNode {
    dirnode node; /* first, so that the top node is freed and seen as a plain dirnode */
    void **blocks;
    int count;
} TopNode;

dirnode *dirnodeNewTop(void) {
    TopNode *top = (TopNode *)xmalloc(sizeof *top, "dirnodeNew()");
    dirnode *node = &top->node;
    node->name = NULL;
    node->x = 0;
    node->y = 0;
    node->parent = NULL;
    node->subdirs = NULL;
    node->size = 0;
    node->fold = 0;
    node->storage = DIRNODE_OWNER;
    node->up = NULL;
    node->down = NULL;
    top->blocks = NULL;
    top->count = 0;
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
    if (node) {
        node->name = name;
        node->storage &= (unsigned char)~DIRNODE_SHARED_NAME;
    }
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
    unsigned char storage = node->storage;
    if (storage == 0) {
        if (cleanup == 1) free(node->name);
        Array::release(node, cleanup, freeChild);
        return;
    }
    if (cleanup == 1) {
        if (!(storage & DIRNODE_SHARED_NAME)) free(node->name);
        for (int i = 0; i < node->size; i++) freeDirnode(node->subdirs[i], 1);
    }
    if (!(storage & DIRNODE_SHARED_ARRAY)) free(node->subdirs);
    /* the blocks go last: the children just freed lie in them */
    if (storage & DIRNODE_OWNER) releaseSharedStorage(node, cleanup == 1);
    if (!(storage & DIRNODE_SHARED_RECORD)) free(node);
}

/* The copies' parent, up and down point where the source's did, as for any reference. */
dirnode *copyDirnode(dirnode *node, int deep) {
    dirnode *copy = Array::copy(node, deep, deepCopy, "copyDirnode()");
    if (copy == NULL) return NULL;
    /* The copy's record and array are its own; a shallow copy shares the source's name. */
    copy->storage = deep == 1 ? 0 : node->storage & DIRNODE_SHARED_NAME;
    if (deep == 1) copy->name = textNew(node->name);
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

void dirnodeShareStorage(dirnode *owner, void *block) {
    if (owner == NULL || block == NULL || !(owner->storage & DIRNODE_OWNER)) return;
    TopNode *top = (TopNode *)owner;
    top->blocks = (void **)xreallocarray(top->blocks, (size_t)top->count + 1, sizeof *top->blocks,
                                         "dirnodeShareStorage()");
    top->blocks[top->count++] = block;
}

/* The owner's blocks, themselves too when withBlocks (else they stay, for the nodes kept). */
static void releaseSharedStorage(dirnode *owner, int withBlocks) {
    TopNode *top = (TopNode *)owner;
    if (withBlocks)
        for (int i = 0; i < top->count; i++) free(top->blocks[i]);
    free(top->blocks);
    top->blocks = NULL;
    top->count = 0;
}

/* A shared children array is exactly sized and cannot be resized: moves it to an array of
 * the node's own, with the capacity the array operations expect. */
static void ownArray(dirnode *node) {
    if (node == NULL || !(node->storage & DIRNODE_SHARED_ARRAY)) return;
    node->storage &= (unsigned char)~DIRNODE_SHARED_ARRAY;
    if (node->subdirs == NULL) return;
    dirnode **own = (dirnode **)xmalloc(recordArrayCapacity(node->size) * sizeof *own,
                                        "setSizeOfDirnode(d, size)");
    memcpy(own, node->subdirs, (size_t)node->size * sizeof *own);
    node->subdirs = own;
}
