/* The tree browser's keys and view over the tree operations. A key names an action through
 * one of two tables: navigate mode reads its own table first, and both modes share the
 * common one; in search mode an unbound character goes into the search field. */
#include "views/browser.h"

#include <stdio.h>
#include <string.h>

#include "base/showtext.h"
#include "base/wfixpath.h"
#include "tree/treefind.h"
#include "tree/treefold.h"
#include "tree/treemodel.h"
#include "tree/treemoves.h"
#include "views/keys.h"

// Equals the last index of search, a 256-byte array: used may grow to 255 and the terminator still
// fits at search[255].
#define FIELD_LIMIT 255

// ACT_NONE is also what lookUp answers for an unbound key, so a table row must not carry it:
// browserKey would go on as if the key had no binding.
typedef enum browserAction {
    ACT_NONE,
    ACT_LEFT,
    ACT_RIGHT, /* unfolds first */
    ACT_UP,
    ACT_DOWN,
    ACT_LINE_BEGIN,
    ACT_LINE_END,
    ACT_ROOT,
    ACT_LAST,
    ACT_PAGE_FORWARD,
    ACT_PAGE_BACK,
    ACT_HALF_DOWN,
    ACT_HALF_UP,
    ACT_SAME_FORWARD,
    ACT_SAME_BACK,
    /* Backspace in navigate mode: back to the same name, and the remembered pattern loses
     * its last character as the common delete keys do. */
    ACT_SAME_BACK_ERASE,
    ACT_CENTER,
    ACT_SEARCH, /* starts the field with the key as its direction */
    ACT_REPEAT,
    ACT_ERASE,
    ACT_HELP,
    ACT_ZOOM_IN,
    ACT_ZOOM_OUT,
    ACT_CONDENSE_LEVEL, /* the cursor's level: its parent's children */
    ACT_CONDENSE_SUBDIRS,
    ACT_FOLD_SUB,
    ACT_UNFOLD_SUB,
    ACT_UNFOLD_ALL,
    ACT_FOLD,
    ACT_UNFOLD,
    ACT_ESCAPE, /* leaves search mode, or the browser without a choice */
    ACT_QUIT,
    ACT_SELECT,
} browserAction;

typedef struct keyBinding {
    int key;
    browserAction action;
} keyBinding;

// A key bound here hides its row in commonKeys during navigate mode. 8 and ZUB_KEY_BACKSPACE are
// in both tables, so they go back to the same name here and erase a pattern character while
// searching.
static const keyBinding navigateKeys[] = {
    {'h', ACT_LEFT},
    {',', ACT_LEFT},
    {'l', ACT_RIGHT},
    {'.', ACT_RIGHT},
    {'j', ACT_DOWN},
    {'k', ACT_UP},
    {' ', ACT_SAME_FORWARD},
    {'*', ACT_SAME_FORWARD},
    {'v', ACT_SAME_FORWARD},
    {'#', ACT_SAME_BACK},
    {'p', ACT_SAME_BACK},
    {8, ACT_SAME_BACK_ERASE},
    {ZUB_KEY_BACKSPACE, ACT_SAME_BACK_ERASE},
    {'^', ACT_LINE_BEGIN},
    {'a', ACT_LINE_BEGIN},
    {'$', ACT_LINE_END},
    {'e', ACT_LINE_END},
    {'1', ACT_ROOT},
    {'g', ACT_LAST},
    {'G', ACT_LAST},
    {'f', ACT_PAGE_FORWARD},
    {'b', ACT_PAGE_BACK},
    {'u', ACT_HALF_UP},
    {'d', ACT_HALF_DOWN},
    {'t', ACT_CENTER},
    {'q', ACT_QUIT},
    {'/', ACT_SEARCH},
    {'?', ACT_SEARCH},
    {'n', ACT_REPEAT},
    {':', ACT_HELP},
    {'z', ACT_ZOOM_IN},
    {'i', ACT_ZOOM_IN},
    {'Z', ACT_ZOOM_OUT},
    {'o', ACT_ZOOM_OUT},
    {'c', ACT_CONDENSE_LEVEL},
    {'C', ACT_CONDENSE_SUBDIRS},
    {'w', ACT_FOLD_SUB},
    {'y', ACT_UNFOLD_SUB},
    {'r', ACT_UNFOLD_ALL},
    {'-', ACT_FOLD},
    {'+', ACT_UNFOLD},
    {'=', ACT_UNFOLD},
};

// Search mode consults this table alone, so a printable character bound here could no longer be
// typed into the search field. 127 and ZUB_KEY_DC have no row in navigateKeys and therefore
// shorten the remembered pattern in navigate mode too.
static const keyBinding commonKeys[] = {
    {ZUB_CTRL('a'), ACT_LINE_BEGIN},
    {ZUB_KEY_HOME, ACT_LINE_BEGIN},
    {ZUB_KEY_A1, ACT_LINE_BEGIN},
    {ZUB_CTRL('b'), ACT_PAGE_BACK},
    {ZUB_KEY_PPAGE, ACT_PAGE_BACK},
    {ZUB_KEY_A3, ACT_PAGE_BACK},
    {ZUB_CTRL('c'), ACT_ESCAPE},
    {ZUB_CTRL('q'), ACT_ESCAPE},
    {ZUB_CTRL('x'), ACT_ESCAPE},
    {ZUB_KEY_ESC, ACT_ESCAPE},
    {29, ACT_ESCAPE}, /* CTRL-] */
    {ZUB_CTRL('d'), ACT_HALF_DOWN},
    {ZUB_CTRL('e'), ACT_LINE_END},
    {ZUB_KEY_C1, ACT_LINE_END},
    {ZUB_KEY_END, ACT_LINE_END},
    {ZUB_CTRL('f'), ACT_PAGE_FORWARD},
    {ZUB_KEY_NPAGE, ACT_PAGE_FORWARD},
    {ZUB_KEY_C3, ACT_PAGE_FORWARD},
    {ZUB_CTRL('g'), ACT_LAST},
    {8, ACT_ERASE},
    {ZUB_KEY_BACKSPACE, ACT_ERASE},
    {127, ACT_ERASE},
    {ZUB_KEY_DC, ACT_ERASE},
    {ZUB_CTRL('i'), ACT_ZOOM_IN},
    {ZUB_KEY_RETURN, ACT_SELECT},
    {ZUB_KEY_ENTER, ACT_SELECT},
    {ZUB_CTRL('n'), ACT_REPEAT},
    {ZUB_CTRL('o'), ACT_ZOOM_OUT},
    {ZUB_CTRL('p'), ACT_SAME_BACK},
    {ZUB_CTRL('r'), ACT_UNFOLD_ALL},
    {ZUB_CTRL('u'), ACT_HALF_UP},
    {ZUB_CTRL('v'), ACT_SAME_FORWARD},
    {ZUB_CTRL('y'), ACT_UNFOLD_SUB},
    {ZUB_KEY_DOWN, ACT_DOWN},
    {ZUB_KEY_UP, ACT_UP},
    {ZUB_KEY_LEFT, ACT_LEFT},
    {ZUB_KEY_RIGHT, ACT_RIGHT},
    {ZUB_KEY_F1, ACT_HELP},
};

static browserAction lookUp(const keyBinding *table, size_t count, int key);
static int act(browser_state *b, browserAction action, int key);
static void searchFromCursor(browser_state *b);

// The record must not hold a live zoom stack, since memset drops the pointer without freeing it.
// Height and width stay 0 until browserSetScreen is called, which has to happen before a key or a
// drawing settles the view.
void browserInit(browser_state *b, dirnode *cursor, int ignoreCase, int graphicsFlags) {
    memset(b, 0, sizeof *b);
    b->cursor = cursor;
    b->zoomStack = dirnodeNew(NULL, NULL, NULL);
    b->flags = graphicsFlags;
    b->ignoreCase = ignoreCase;
    b->lastLine = dirnodeGetY(getLastDescendant(cursor));
    // Needed after the memset: a cursorRow of 0 would count as a real row, while -1 makes
    // browserSettleView start from the middle.
    browserResetView(b);
}

void browserFree(browser_state *b) {
    if (b->zoomStack) freeDirnode(b->zoomStack, 1);
    // Cleared so that a second call finds nothing to free.
    b->zoomStack = NULL;
}

void browserSetScreen(browser_state *b, int lines, int columns) {
    // Three screen lines are kept out of the tree area: a terminal of 24 lines leaves 21 rows.
    b->height = lines - 3;
    b->width = columns;
}

void browserResetView(browser_state *b) {
    b->cursorRow = -1;
    b->scrollColumn = 0;
}

/* The cursor's line keeps its row while it moves, but stays off the first and the last row
 * of the tree area; the tree scrolls sideways only as far as the cursor's cell needs. */
void browserSettleView(browser_state *b, int ydiff, int reset) {
    dirnode *cursor = b->cursor;
    // ydiff is still subtracted after this, so a caller that wants the cursor's line exactly in
    // the middle passes 0 along with reset, as browserKey does.
    if (b->cursorRow < 0 || reset == 1) b->cursorRow = b->height / 2;
    // Moving down makes ydiff negative and the row grow. With height 21 and row 10, three lines
    // down gives row 13, while fifteen lines down gives 25, which is held at 19. Moving up or
    // staying put takes the other branch, where the lowest row is 1.
    int t = b->cursorRow - ydiff;
    if (ydiff < 0)
        b->cursorRow = t < b->height - 1 ? t : b->height - 2;
    else
        b->cursorRow = t > 0 ? t : 1;
    b->top = dirnodeGetY(cursor) - b->cursorRow;
    if (b->top < 0) b->top = 0;

    int need = dirnodeGetX(cursor) + str_columns(dirnodeGetName(cursor) ? cursor->name : "") + 3;
    if (need <= b->width) {
        b->scrollColumn = 0;
    } else {
        int d = need - b->width;
        // The offset grows when the cell ends past the right edge and is otherwise kept, to avoid
        // sideways jumps, until the cell starts at or left of the offset. With width 80, a need of
        // 103 sets 23; a cell at column 60 needing 83 keeps 23; a cell at column 20 needing 93
        // sets 13.
        if (d > b->scrollColumn || dirnodeGetX(cursor) <= b->scrollColumn) b->scrollColumn = d;
    }
}

static browserAction lookUp(const keyBinding *table, size_t count, int key) {
    for (size_t i = 0; i < count; i++)
        if (table[i].key == key) return table[i].action;
    return ACT_NONE;
}

int browserKey(browser_state *b, int key) {
    // Taken before the action, because the view is settled from the distance between the old line
    // and the new one.
    int oldY = dirnodeGetY(b->cursor);
    browserAction action = ACT_NONE;
    if (!b->searchMode)
        action = lookUp(navigateKeys, sizeof navigateKeys / sizeof *navigateKeys, key);
    // Reached with ACT_NONE in search mode as well, where the first table was skipped. That is why
    // 'q' quits in navigate mode but becomes pattern text in search mode, while CTRL-c keeps its
    // meaning in both.
    if (action == ACT_NONE)
        action = lookUp(commonKeys, sizeof commonKeys / sizeof *commonKeys, key);
    int next = BROWSER_REDRAW;
    if (action != ACT_NONE)
        next = act(b, action, key);
    else if (b->searchMode && key > 0 && key <= 255) /* codes past one byte carry no character */
        searchAddChar(b, key);
    // Tested after the action, so the key that toggles GFX_CENTER already affects the drawing that
    // follows it.
    if (b->flags & GFX_CENTER)
        browserSettleView(b, 0, 1);
    else
        browserSettleView(b, oldY - dirnodeGetY(b->cursor), 0);
    return next;
}

// Carries out one action and tells the key loop what comes next; a case that ends in break asks
// for a redraw. Fold, condense and zoom calls get a pointer to the record's lastLine so that they
// can update it, and the forward paging moves read the same value as their limit.
static int act(browser_state *b, browserAction action, int key) {
    dirnode *c = b->cursor;
    int height = b->height;
    int *lastLine = &b->lastLine;
    switch (action) {
        case ACT_NONE:
            break;
        case ACT_LEFT:
            b->cursor = getNodeCursLeft(c);
            break;
        case ACT_RIGHT:
            // The unfolding comes before the move, so that getNodeCursRight works on the unfolded
            // directory.
            if (c->fold) setFold(c, 0, lastLine);
            b->cursor = getNodeCursRight(c, b->flags);
            break;
        case ACT_UP:
            b->cursor = getNodeCursUpNatural(c, b->flags);
            break;
        case ACT_DOWN:
            b->cursor = getNodeCursDownNatural(c, b->flags);
            break;
        case ACT_LINE_BEGIN:
            b->cursor = moveLineBegin(c);
            break;
        case ACT_LINE_END:
            b->cursor = moveLineEnd(c);
            break;
        case ACT_ROOT:
            b->cursor = moveRoot(c);
            break;
        case ACT_LAST:
            b->cursor = moveLast(c);
            break;
        case ACT_PAGE_FORWARD:
            b->cursor = movePageForward(c, height, *lastLine);
            break;
        case ACT_PAGE_BACK:
            b->cursor = movePageBackward(c, height);
            break;
        case ACT_HALF_DOWN:
            b->cursor = moveHalfPageDown(c, height, *lastLine);
            break;
        case ACT_HALF_UP:
            b->cursor = moveHalfPageUp(c, height);
            break;
        case ACT_SAME_FORWARD:
            sameNameSearch(b, 1);
            break;
        case ACT_SAME_BACK:
            sameNameSearch(b, 0);
            break;
        case ACT_SAME_BACK_ERASE:
            // The search goes by the cursor's directory name and not by the remembered pattern, so
            // shortening the pattern afterwards does not influence where the cursor lands.
            sameNameSearch(b, 0);
            searchDelete(b);
            break;
        case ACT_CENTER:
            b->flags ^= GFX_CENTER;
            break;
        case ACT_SEARCH:
            searchEnter(b, key);
            break;
        case ACT_REPEAT:
            searchRepeat(b);
            break;
        case ACT_ERASE:
            searchDelete(b);
            break;
        case ACT_HELP:
            return BROWSER_HELP;
        case ACT_ZOOM_IN:
            pushZoom(b->zoomStack, c, lastLine);
            break;
        case ACT_ZOOM_OUT:
            popZoom(b->zoomStack, c, lastLine);
            break;
        case ACT_CONDENSE_LEVEL:
            condense(c, lastLine);
            break;
        case ACT_CONDENSE_SUBDIRS:
            condenseSubdirs(c, lastLine);
            break;
        case ACT_FOLD_SUB:
            // Applied from the parent so that the cursor's siblings are covered too; a node
            // without a parent stands in for it.
            setFold_sub(c->parent ? c->parent : c, 1, lastLine);
            break;
        case ACT_UNFOLD_SUB:
            setFold_sub(c->parent ? c->parent : c, 0, lastLine);
            break;
        case ACT_UNFOLD_ALL:
            setFold_all(c, 0, lastLine);
            break;
        case ACT_FOLD:
            setFold(c, 1, lastLine);
            break;
        case ACT_UNFOLD:
            setFold(c, 0, lastLine);
            break;
        case ACT_ESCAPE:
            // The first Escape only closes the field and keeps its text, which ACT_REPEAT can
            // still use. The next one finishes with selected still 0.
            if (b->searchMode) {
                b->searchMode = 0;
                break;
            }
            return BROWSER_FINISH;
        case ACT_QUIT:
            return BROWSER_FINISH;
        case ACT_SELECT: {
            char path[ZOOM_PATH_SIZE];
            // The zoom stack is passed along because the path has to include the part of the tree
            // above the zoomed view. Quitting returns BROWSER_FINISH as well, so selected is what
            // tells a choice from leaving.
            snprintf(b->chosen, sizeof b->chosen, "%s", getZoomedFullPath(b->zoomStack, c, path));
            zub_fixpath_names(b->chosen, sizeof b->chosen);
            b->selected = 1;
            return BROWSER_FINISH;
        }
    }
    return BROWSER_REDRAW;
}

// Moves the cursor to a match for the pattern, which starts after the direction byte; any
// direction other than '/' searches backwards. Both callers check that used is above 1, so the
// pattern is not empty here. The search starts at the current cursor, so typing goes on from the
// last match and not from where the field was opened.
static void searchFromCursor(browser_state *b) {
    if (b->search[0] == '/')
        b->cursor = findDirInCycle(b->search + 1, b->cursor, 0, b->ignoreCase);
    else
        b->cursor = findDirInCyclePrev(b->search + 1, b->cursor, 0, b->ignoreCase);
}

// Discards the earlier pattern. Setting used to 1 counts the direction byte, the state from which
// searchDelete leaves search mode.
void searchEnter(browser_state *b, int key) {
    b->searchMode = 1;
    b->search[0] = (char)key;
    b->search[1] = '\0';
    b->used = 1;
}

// Expects searchEnter to have stored the direction first. When the field is full the character is
// dropped, but the search still runs again with the text already there.
void searchAddChar(browser_state *b, int key) {
    if (b->used < FIELD_LIMIT) {
        b->search[b->used] = (char)(key & 0xFF);
        b->used++;
        b->search[b->used] = '\0';
    }
    if (b->used > 1) searchFromCursor(b);
}

// Leaves the cursor where it is. "/abc" has used 4: the last character of "abc" starts at 2, so
// used becomes 3 and "/ab" remains. A multi-byte character is removed whole. Before any search
// used is 0 and nothing happens.
void searchDelete(browser_state *b) {
    if (b->used == 1) {
        b->searchMode = 0;
    } else if (b->used > 1) {
        // The direction key comes first; the rest is the pattern, a character at a time.
        b->used = 1 + (int)showtext_last_unit(b->search + 1, (size_t)b->used - 1);
        b->search[b->used] = '\0';
    }
}

void searchRepeat(browser_state *b) {
    // A field that is untouched or holds just the direction has nothing to look for, and the
    // cursor stays.
    if (b->used > 1) searchFromCursor(b);
}

// Uses the name of the cursor's directory as the pattern and leaves the search field alone, so a
// later repeat still looks for the typed text. A node without a name is left as it is.
void sameNameSearch(browser_state *b, int forward) {
    dirnode *c = b->cursor;
    if (!c || !c->name) return;
    b->cursor = forward ? findDirInCycle(c->name, c, 1, b->ignoreCase)
                        : findDirInCyclePrev(c->name, c, 1, b->ignoreCase);
}
