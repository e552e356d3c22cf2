/* The browser's directory tree: building it from paths, laying it out on lines, and the
 * queries that drawing, moves and searches rest on. The top node is the node without a
 * parent: the root, or the node zoomed in on. */
#ifndef ZUB_TREEMODEL_H
#define ZUB_TREEMODEL_H

#include <stddef.h>
#include <stdint.h>

#include "base/zubdir.h"
#include "records/dirnode.h"
#include "records/nameset.h"

/* A tree of directories gathered straight from tree files or path lists, before any
 * dirnode exists: one small record per directory and every name in one buffer. The dump
 * writes it as it is; the browser turns it into dirnodes with treeBuildFinish. */
typedef struct treeBuildNode {
    uint32_t name;   /* offset of the NUL-terminated name in names */
    uint32_t parent; /* node 0 is the root and has none */
    /* While gathering: the newest child and the next older sibling (0 for none). Once
     * ordered: the children are kids[first] to kids[first + next - 1]. */
    uint32_t first;
    uint32_t next;
    uint8_t flags;
} treeBuildNode;

typedef struct treeBuild treeBuild;

/* threads: the most threads its sort uses (0: the processors given). */
treeBuild *treeBuildNew(int threads = 0);
/* Adds every directory of a tree file, read as read_treefile reads it, with the same
 * reports; with relative 1 each line is prefixed with the file's directory (a line too long
 * with it is reported and skipped). A file that cannot be read is reported unless quiet,
 * and skipped. */
void treeBuildReadFile(treeBuild *b, const char *fileName, int relative, int quiet);
/* Puts every node's children in the order buildTreeFromNameset gives them; nothing can be
 * added after. Returns the nodes (node 0 the root, named "/"), their count, the names
 * and the children. Owned by b. */
const treeBuildNode *treeBuildOrder(treeBuild *b, uint32_t *count, const char **names,
                                    const uint32_t **kids);
/* Builds the tree below root, which must have no children yet and come from createRootNode
 * (the top node that holds the tree's shared blocks), and releases b. */
void treeBuildFinish(treeBuild *b, dirnode *root);
void treeBuildFree(treeBuild *b);

dirnode *createRootNode(void);
/* Sorts list and adds every path below root; the list's strings are released as they are
 * added (those of its blocks with the list) and their slots left NULL (freeNameset still
 * serves). threads: the most threads the sort uses (0: the processors given). */
void buildTreeFromNameset(nameset *list, dirnode *root, int threads = 0);
/* Lays the view out: every visible node's line (y) and column (x). */
void setXYTree(dirnode *node);
/* Adds the directories of path below node; path is split in place. */
void addPath(char *path, dirnode *node);
/* Index of the child named name, or -1 (also when node is folded). */
int inDirnode(const char *name, dirnode *node);
int eqTextDirnode(const char *text, dirnode *node);

/* Room for a node's full path and its terminator. */
#define TREE_PATH_SIZE 1025
/* Writes the node's path from the top node, without the top node's name, into path
 * (TREE_PATH_SIZE bytes) and returns path; paths past 1024 characters are cut. */
char *getNodeFullPath(dirnode *node, char *path);
/* The deepest node on path (split in place), beginning at node's top node. */
dirnode *locatePathOrSo(char *path, dirnode *node);
/* As locatePathOrSo, beginning at node itself when start is set. */
dirnode *searchNodeForDir(char *path, dirnode *node, int start);
/* The current directory as the tree spells it (without drive unless *homeFromEnv). */
void getCurPath(char *buffer, int size, int *homeFromEnv, home_spelling *home);

/* The first node of a line, or NULL past either end. */
dirnode *getAnyNodeInLevel(dirnode *node, int line);
/* The end of node's chain of first children: the last node of its line. */
dirnode *getLastNodeInSameLevel(dirnode *node);
/* The last node of a line, which getTreeLine takes; only the tests ask for it by line. */
dirnode *getLastNodeInLevel(dirnode *node, int line);
/* The last node of the last line of the whole view. */
dirnode *getLastDescendant(dirnode *node);
/* The last node of the last line of node's own subtree. */
dirnode *getLastInSubtree(dirnode *node);
int getNodeDepth(dirnode *node);

#endif
