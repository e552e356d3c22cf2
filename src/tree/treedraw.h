/* Tree lines as text and the -gd dump. */
#ifndef ZUB_TREEDRAW_H
#define ZUB_TREEDRAW_H

#include "records/dirnode.h"
#include "tree/treemodel.h"

/* Marker bytes standing for the blanks around the cursor's name in a tree line. */
#define TREE_MARK_OPEN '\6'
#define TREE_MARK_CLOSE '\7'

/* Room for a tree line and its terminator. */
#define TREE_LINE_SIZE 2048
/* Writes the text of one tree line into text (TREE_LINE_SIZE bytes) and returns text, or
 * NULL without node or line; node is the line's last node, childY the line. Over-long
 * lines give an error text instead. */
char *getTreeLine(dirnode *node, int childY, int *line, dirnode *cursor, int childFold, char *text);
/* The -gd dump of a dirnode tree. Only the tests call it: it is the oracle the file dump
 * below is checked against, and the golden dumps are written for fixture trees. */
void dumpTree(dirnode *node);
/* The dump of a whole tree gathered in b, as dumpTree writes it once b's tree is built. */
void dumpTreeBuild(treeBuild *b);

#endif
