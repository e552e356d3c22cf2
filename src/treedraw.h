/* Tree lines as text, the -gd dump, and drawing the browser's screen. */
#ifndef ZUB_TREEDRAW_H
#define ZUB_TREEDRAW_H

#include <curses.h>

#include "dirnode.h"

/* The browser's one screen record; the key loop fills it, the drawing reads it. */
typedef struct zub_cwin {
    WINDOW *scrollWin; /* tree area: height rows */
    int height;        /* LINES - 3 */
    int width;         /* COLS when the pads were made */
    WINDOW *inputWin;  /* status area: 3 rows */
    dirnode *cursor;
    char search[256]; /* direction ('/' or '?') then the pattern */
    int searchMode;   /* 0 navigate, 1 search */
    int options;      /* graphicsFlags */
    dirnode *zoomStack;
} zub_cwin;

extern zub_cwin cwin;

/* Marker bytes standing for the blanks around the cursor's name in a tree line. */
#define TREE_MARK_OPEN '\6'
#define TREE_MARK_CLOSE '\7'

/* The text of one tree line; node is the line's last node, childY the line. A module
 * buffer, overwritten by the next call. Over-long lines give an error text instead. */
char *getTreeLine(dirnode *node, int childY, int *line, dirnode *cursor, int childFold);
void dumpTree(dirnode *node);
/* Draws tree line `line` of node's view into row `row` of win, from character offset on. */
void updateLine(WINDOW *win, dirnode *node, int line, int row, dirnode *cursor, int offset);
/* Redraws the whole screen of cwin; ydiff is the cursor's old line minus its new one, reset
 * puts the cursor's line in the middle of the tree area. */
void dataRefresh(int ydiff, int reset);
/* Forgets the cursor row and the sideways offset, as before the first drawing. */
void resetTreeView(void);
/* The cursor row and sideways offset of the last drawing. */
int treeViewCursorRow(void);
int treeViewScrollColumn(void);

#endif
