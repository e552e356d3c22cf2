/* The browser's directory tree: building it from paths, laying it out on lines, and the
 * queries that drawing, moves and searches rest on. The top node is the node without a
 * parent: the root, or the node zoomed in on. */
#ifndef ZUB_TREEMODEL_H
#define ZUB_TREEMODEL_H

#include "dirnode.h"
#include "nameset.h"

dirnode *createRootNode(void);
/* Sorts list and adds every path below root; the list's strings are released as they are
 * added and their slots left NULL (freeNameset still serves). */
void buildTreeFromNameset(nameset *list, dirnode *root);
/* Lays the view out: every visible node's line (y) and column (x). */
void setXYTree(dirnode *node);
/* Reads a tree file and builds it below root (when root is given). */
void buildTreeFromFile(const char *fileName, dirnode *root);
/* Adds the directories of path below node; path is split in place. */
void addPath(char *path, dirnode *node);
/* Index of the child named name, or -1 (also when node is folded). */
int inDirnode(const char *name, dirnode *node);
int eqTextDirnode(const char *text, dirnode *node);

/* The node's path from the top node, without the top node's name. A module buffer, reused
 * by the next call but one; paths past 1024 characters are cut. */
char *getNodeFullPath(dirnode *node);
/* The deepest node on path (split in place), beginning at node's top node. */
dirnode *locatePathOrSo(char *path, dirnode *node);
/* As locatePathOrSo, beginning at node itself when start is set. */
dirnode *searchNodeForDir(char *path, dirnode *node, int start);
/* The current directory as the tree spells it (without drive unless *homeFromEnv). */
void getCurPath(char *buffer, int size, int *homeFromEnv);

/* The first node of a line, or NULL past either end. */
dirnode *getAnyNodeInLevel(dirnode *node, int line);
dirnode *getFirstNodeInLevel(dirnode *node, int line);
/* The end of node's chain of first children: the last node of its line. */
dirnode *getLastNodeInSameLevel(dirnode *node);
dirnode *getLastNodeInLevel(dirnode *node, int line);
/* The last node of the last line of the whole view. */
dirnode *getLastDescendant(dirnode *node);
/* The last node of the last line of node's own subtree. */
dirnode *getLastInSubtree(dirnode *node);
int getNodeDepth(dirnode *node);

#endif
