/* The full-screen chooser's screen record and the arithmetic behind it: pages, labels,
 * visible text, scroll limits and key handling. Nothing here calls curses; the curses side
 * draws from the record and feeds keys to chooserKey. */
#ifndef ZUB_CHOOSER_H
#define ZUB_CHOOSER_H

#include "core/common.h"
#include "records/ZubStack.h"
#include "records/nameset.h"

typedef struct chooser_state {
    int scrollWinHeight; /* rows of the list area; 0 while the terminal is too small */
    int useNumbers;
    int pageSize;
    int count;
    int topRow;
    int firstShown;
    int lastShown; /* -1 before the first drawing */
    int shift;     /* sideways scroll in screen columns */
    int stackStart;
    int perfect;
    int inputWinWidth;
    char typed[256];
    nameset *list;
    ZubStack *stack;
    int maxLen;  /* limit of shift: the widest path in columns */
    int columns; /* terminal width the record was laid out for */
    int choice;  /* the result being built; -1 for none */
    /* The filter: count is the number of entries shown, total the number there are. shown
     * holds their display indexes, ascending; it is NULL (all entries, in order) until a
     * filter line is first opened, and then made once for total entries. */
    int total;
    int *shown;
    int filtering; /* 1 while the filter line is open and takes the typed characters */
    int filterLen;
    char filter[DD_MAXPATH];
    char pattern[DD_MAXPATH + 2]; /* the filter as a matcher pattern: "*filter*" */
    unsigned char *asciiOnly;     /* per display index: 1 when the path is all ASCII */
    int runLen;
    char run[DD_MAXPATH]; /* text every match holds as it is, ASCII letters lowered */
} chooser_state;

/* What the key loop does after chooserKey changed the record. */
enum { CHOOSER_REDRAW, CHOOSER_HELP, CHOOSER_FINISH };

/* Fills in the list or stack part and empties the rest; the page is derived at the first
 * drawing. count is the list's count or the stack's size. */
void chooserInit(chooser_state *d, nameset *list, ZubStack *stack, int isPerfect, int useNumbers);
/* Releases what the filter made; the record can be initialised again afterwards. */
void chooserRelease(chooser_state *d);
/* List area height and page size for a terminal of lines x columns; the page size is 0 when
 * the terminal has 3 lines or fewer. */
void chooserSetScreen(chooser_state *d, int lines, int columns);
/* Settles the page before a drawing. With reset, when everything fits on one page, or when
 * lastShown names no entry, the page is re-derived: lastShown is kept when it names an entry
 * and the list is longer than a page, else the last page is shown. */
void chooserPreparePage(chooser_state *d, int reset);
void chooserPageUp(chooser_state *d);
void chooserPageDown(chooser_state *d);
int chooserCurrentPage(const chooser_state *d);
int chooserPageCount(const chooser_state *d);

/* Changes the record for one key (a character or a code of keys.h) and says what the key
 * loop does next. */
int chooserKey(chooser_state *d, int key);
/* The result once the loop has finished: typed digits win; for a stack the slot chosen
 * (current set to it) or -1. */
int chooserResult(chooser_state *d);

/* The label of the k-th entry on the page ("%2d " or "%c ") into buf (at least 8 bytes). */
void chooserLabel(int useNumbers, int k, char *buf);
/* Column where the paths start: after the label. */
int chooserTextColumn(int useNumbers);
/* The part of path shown from column to the column before the last one of a screen
 * `columns` wide, scrolled sideways by shift columns (showtext_window): the returned count
 * of bytes from *start, after *pad blanks; *used gets the columns taken. */
size_t chooserVisiblePart(const char *path, int shift, int column, int columns, size_t *start,
                          int *pad, int *used);
/* 1 when the current-slot marker still fits after text ending before column end. */
int chooserMarkerFits(int end, int columns);
/* The i-th entry shown (display index i when nothing is filtered) of the record's list or
 * stack: the path, or NULL. For a stack, *slot (when not NULL) receives its slot. Only the
 * tests call it: it is how they read what a filter left on show without drawing. */
const char *chooserEntry(const chooser_state *d, int i, int *slot);

/* The widest path in screen columns, but at least 32; a NULL argument is reported and
 * gives 32. */
int maxLength(nameset *list);
int maxLengthStack(ZubStack *stack);
/* The slot shown first (oldest path): the one after lastadded when the ring is full. */
int stackFirstSlot(ZubStack *stack);

#endif
