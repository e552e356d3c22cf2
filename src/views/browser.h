/* The tree browser without the screen: its state record, the keys of its two modes (navigate
 * and search) as a table of named actions, the search field, and the view maths (the row the
 * cursor's line stands on, the first line shown, the sideways offset). Nothing here calls
 * curses; screens/browser_curses.cpp draws from the record and feeds keys to browserKey. */
#ifndef ZUB_BROWSER_H
#define ZUB_BROWSER_H

#include "core/common.h"
#include "records/dirnode.h"

typedef struct browser_state {
    dirnode *cursor;
    dirnode *zoomStack; /* owned: browserInit makes it, browserFree releases it */
    char search[256];   /* direction ('/' or '?') then the pattern */
    int used;           /* length of search, direction included */
    int searchMode;     /* 0 navigate, 1 search */
    int flags;          /* graphicsFlags; the centring key toggles GFX_CENTER */
    int ignoreCase;
    int lastLine;     /* the view's last line */
    int height;       /* rows of the tree area */
    int width;        /* columns of the screen */
    int cursorRow;    /* row of the cursor's line; -1 before the first drawing */
    int scrollColumn; /* sideways offset of the tree area */
    int top;          /* line shown on the first row */
    int selected;     /* 1 once the user chose: chosen holds the path */
    char chosen[DD_MAXPATH];
} browser_state;

/* What the key loop does after browserKey changed the record. */
enum { BROWSER_REDRAW, BROWSER_HELP, BROWSER_FINISH };

/* A record for browsing the view that cursor is in, with an empty search field and zoom
 * stack, before the first drawing. */
void browserInit(browser_state *b, dirnode *cursor, int ignoreCase, int graphicsFlags);
void browserFree(browser_state *b);
/* Tree area and width for a terminal of lines x columns. */
void browserSetScreen(browser_state *b, int lines, int columns);
/* Forgets the cursor row and the sideways offset, as before the first drawing. */
void browserResetView(browser_state *b);
/* Settles the cursor row, the first line shown and the sideways offset for a drawing; ydiff
 * is the cursor's old line minus its new one, reset puts the cursor's line in the middle of
 * the tree area. */
void browserSettleView(browser_state *b, int ydiff, int reset);

/* Changes the record for one key (a character or a code of keys.h) and settles the view. */
int browserKey(browser_state *b, int key);

/* Steps of the search field. Enter starts it with the direction key. */
void searchEnter(browser_state *b, int key);
/* Adds a character (the key's low 8 bits) and moves the cursor to the next match. */
void searchAddChar(browser_state *b, int key);
/* Removes the last pattern character; with only the direction left, ends search mode. */
void searchDelete(browser_state *b);
void searchRepeat(browser_state *b);
void sameNameSearch(browser_state *b, int forward);

#endif
