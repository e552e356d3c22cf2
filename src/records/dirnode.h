/* dirnode: a node of the browser's directory tree. References (parent, up, down) are
 * never owned; the children array and the name are, unless they lie in storage shared by
 * a whole tree (dirnodeShareStorage). */
#ifndef ZUB_DIRNODE_H
#define ZUB_DIRNODE_H

#include <stdio.h>

typedef int vrem_bool;

/* The fields are ordered to leave no padding: a whole disk's tree holds millions. */
typedef struct dirnode {
    char *name;
    int x;
    int y;
    struct dirnode *parent;
    /* Allocated and resized only by the operations below, which may keep spare slots. */
    struct dirnode **subdirs; /* NULL when size is 0 */
    int size;
    unsigned char fold;    /* a vrem_bool: 1 when folded */
    unsigned char storage; /* DIRNODE_* bits: which parts lie in shared storage */
    struct dirnode *up;
    struct dirnode *down;
} dirnode;

/* The parts of a node that lie in a block shared by its tree (dirnodeShareStorage) rather
 * than in allocations of their own, and the mark of a top node that can own such blocks. */
enum {
    DIRNODE_SHARED_RECORD = 1,
    DIRNODE_SHARED_ARRAY = 2,
    DIRNODE_SHARED_NAME = 4,
    DIRNODE_OWNER = 8
};

dirnode *dirnodeNew(dirnode *parent, dirnode *up, dirnode *down);
/* As dirnodeNew(NULL, NULL, NULL), for the top node of a tree that is built in one piece:
 * only such a node can be handed shared storage. */
dirnode *dirnodeNewTop(void);
char *dirnodeGetName(dirnode *node);
int dirnodeGetX(dirnode *node);
int dirnodeGetY(dirnode *node);
dirnode *dirnodeGetParent(dirnode *node);
dirnode **dirnodeGetSubdirs(dirnode *node);
dirnode *dirnodeGetUp(dirnode *node);
dirnode *dirnodeGetDown(dirnode *node);
vrem_bool dirnodeFold(dirnode *node);
dirnode *dirnodeSetName(char *name, dirnode *node);
void dirnodeSetX(int x, dirnode *node);
void dirnodeSetY(int y, dirnode *node);
void dirnodeSetParent(dirnode *parent, dirnode *node);
void dirnodeSetUp(dirnode *up, dirnode *node);
void dirnodeSetDown(dirnode *down, dirnode *node);
void dirnodeSetFold(vrem_bool fold, dirnode *node);
int dirnodeHasName(dirnode *node);
int dirnodeHasParent(dirnode *node);
int dirnodeHasUp(dirnode *node);
int dirnodeHasDown(dirnode *node);
int dirnodeHasSubdirs(dirnode *node);
dirnode *endOfRecursionOfDirnodeParent(dirnode *node);
dirnode *endOfRecursionOfDirnodeUp(dirnode *node);
dirnode *endOfRecursionOfDirnodeDown(dirnode *node);
int getSizeOfDirnode(dirnode *node);
int isEmptyDirnode(dirnode *node);
dirnode *elementAtDirnode(int index, dirnode *node);
void setSizeOfDirnode(dirnode *node, int n);
void putElementAtDirnode(dirnode *child, int position, dirnode *node);
void addToDirnode(dirnode *child, dirnode *node);
void extendDirnode(dirnode *source, dirnode *destination);
void deepExtendDirnode(dirnode *source, dirnode *destination);
void removeElementAtDirnode(int index, dirnode *node, int cleanup, int deep);
void insertElementAtDirnode(dirnode *child, int position, dirnode *node);
void freeDirnode(dirnode *node, int cleanup);
dirnode *copyDirnode(dirnode *node, int deep);
void printDirnode(const char *indent, dirnode *node, FILE *stream, int showNull);

/* Hands owner (from dirnodeNewTop; any other node is left as it is) a block from the checked
 * allocation helpers that holds nodes, children arrays or names of owner's tree, made in one
 * piece instead of one allocation each. The builder marks each node's parts that lie in such
 * a block in its storage bits; freeing them frees nothing by itself, and the block is freed
 * when owner is freed with cleanup 1 (after its children). A children array inside a block
 * is copied out before it is changed, and a name set anew is the node's own, so the
 * operations work on every node. */
void dirnodeShareStorage(dirnode *owner, void *block);

#endif
