/* The full-screen chooser without the screen: the page a key leads to, the labels, how much
 * of a path fits, the scroll limits, the filter that narrows the entries shown and the
 * choice a key sequence makes. The curses side (chooser_curses.cpp) only draws what this
 * record says. */
#include "views/chooser.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/match.h"
#include "base/showtext.h"
#include "core/alloc.h"
#include "core/common.h"
#include "views/keys.h"

static void normalise(chooser_state *d);
static void setTopRow(chooser_state *d);
static int digitKey(chooser_state *d, int key);
static int leaveKey(chooser_state *d, int action);
static int longestPath(char **paths, int count);
static int filterKey(chooser_state *d, int key);
static void openFilter(chooser_state *d);
static void setFilterLength(chooser_state *d, int len);
static int narrowsFurther(const char *filter, int len, int added);
static void narrow(chooser_state *d, int withinShown);
static const char *entryAt(const chooser_state *d, int index, int *slot);

void chooserInit(chooser_state *d, nameset *list, ZubStack *stack, int isPerfect, int useNumbers) {
    memset(d, 0, sizeof *d);
    d->list = list;
    d->stack = list ? NULL : stack;
    d->perfect = isPerfect;
    d->useNumbers = useNumbers;
    d->lastShown = -1;
    d->choice = -1;
    if (list) {
        d->count = getSizeOfNamesetArray(list);
        d->maxLen = maxLength(list);
    } else {
        d->count = getSizeOfZubStackDir(stack);
        d->stackStart = stackFirstSlot(stack);
        d->maxLen = maxLengthStack(stack);
    }
    d->total = d->count;
}

void chooserRelease(chooser_state *d) {
    free(d->shown);
    free(d->asciiOnly);
    d->shown = NULL;
    d->asciiOnly = NULL;
}

void chooserSetScreen(chooser_state *d, int lines, int columns) {
    d->scrollWinHeight = lines > 3 ? lines - 3 : 0;
    int cap = d->useNumbers ? 99 : 22;
    d->pageSize = d->scrollWinHeight < cap ? d->scrollWinHeight : cap;
    d->inputWinWidth = columns >= 80 ? columns : 80;
    d->columns = columns;
}

void chooserPreparePage(chooser_state *d, int reset) {
    if (d->pageSize <= 0) return;
    if (reset || d->count <= d->pageSize || d->lastShown < 0 || d->lastShown >= d->count)
        normalise(d);
}

static void normalise(chooser_state *d) {
    int n = d->count, p = d->pageSize;
    if (d->lastShown >= 0 && d->lastShown < n && p < n) {
        d->firstShown = d->lastShown + 1 - p;
    } else {
        d->lastShown = n - 1;
        d->firstShown = n - p;
    }
    if (d->firstShown < 0) d->firstShown = 0;
    setTopRow(d);
}

/* The last entry of a page always sits on the bottom row of the list area. */
static void setTopRow(chooser_state *d) {
    if (d->lastShown < d->pageSize - 1)
        d->topRow = d->scrollWinHeight - d->lastShown - 1;
    else
        d->topRow = d->scrollWinHeight - d->pageSize;
}

void chooserPageUp(chooser_state *d) {
    if (d->pageSize <= d->lastShown) {
        d->lastShown -= d->pageSize;
        d->firstShown -= d->pageSize;
    }
    if (d->firstShown < 0) d->firstShown = 0;
    setTopRow(d);
}

/* A lastShown past the end is left for the next drawing to settle on the last page. */
void chooserPageDown(chooser_state *d) {
    if (d->lastShown < d->count - 1) {
        d->lastShown += d->pageSize;
        d->firstShown = d->lastShown - d->pageSize + 1;
    }
    setTopRow(d);
}

int chooserCurrentPage(const chooser_state *d) {
    return d->pageSize > 0 ? d->lastShown / d->pageSize + 1 : 1;
}

int chooserPageCount(const chooser_state *d) {
    return d->pageSize > 0 ? (d->count - 1) / d->pageSize + 1 : 1;
}

/* What the bound keys do; digits and page letters are read by their ranges instead. */
typedef enum chooserAction {
    ACT_NONE,
    ACT_PAGE_UP,
    ACT_PAGE_DOWN,
    ACT_LEFT,
    ACT_RIGHT,
    ACT_LEFT_10,
    ACT_RIGHT_10,
    ACT_BEGIN,
    ACT_END,
    ACT_HELP,
    ACT_ERASE,
    ACT_ENTER, /* leaves; digits typed so far still choose */
    ACT_ABORT, /* leaves without a choice */
    ACT_FILTER,
} chooserAction;

static const struct {
    int key;
    chooserAction action;
} keyTable[] = {
    {'w', ACT_PAGE_UP},
    {ZUB_KEY_UP, ACT_PAGE_UP},
    {ZUB_KEY_PPAGE, ACT_PAGE_UP},
    {'x', ACT_PAGE_DOWN},
    {'z', ACT_PAGE_DOWN},
    {ZUB_KEY_DOWN, ACT_PAGE_DOWN},
    {ZUB_KEY_NPAGE, ACT_PAGE_DOWN},
    {',', ACT_LEFT},
    {ZUB_KEY_LEFT, ACT_LEFT},
    {'.', ACT_RIGHT},
    {ZUB_KEY_RIGHT, ACT_RIGHT},
    {'<', ACT_LEFT_10},
    {'[', ACT_LEFT_10},
    {'>', ACT_RIGHT_10},
    {']', ACT_RIGHT_10},
    {ZUB_CTRL('a'), ACT_BEGIN},
    {ZUB_KEY_HOME, ACT_BEGIN},
    {ZUB_CTRL('e'), ACT_END},
    {ZUB_KEY_END, ACT_END},
    {'?', ACT_HELP},
    {ZUB_KEY_F1, ACT_HELP},
    {8, ACT_ERASE},
    {127, ACT_ERASE},
    {ZUB_KEY_BACKSPACE, ACT_ERASE},
    {ZUB_KEY_RETURN, ACT_ENTER},
    {ZUB_KEY_ENTER, ACT_ENTER},
    {ZUB_KEY_ESC, ACT_ABORT},
    {ZUB_CTRL('c'), ACT_ABORT},
    {'/', ACT_FILTER},
};

static chooserAction actionOf(int key) {
    for (const auto &entry : keyTable)
        if (entry.key == key) return entry.action;
    return ACT_NONE;
}

int chooserKey(chooser_state *d, int key) {
    if (d->filtering) {
        int done = filterKey(d, key);
        if (done >= 0) return done;
    }
    chooserAction action = actionOf(key);
    // Without a list area only leaving makes sense; the page numbers are meaningless.
    if (d->pageSize <= 0) return leaveKey(d, action);
    if (action == ACT_NONE) {
        if (key >= '0' && key <= '9') return digitKey(d, key);
        if (key >= 'a' && key <= 'v') {
            /* A letter that labels no entry of the page would pick one the user never saw
             * (on the next page): it is ignored like a letter past the rows. */
            int place = key - 'a' + 1;
            if (place <= d->scrollWinHeight && place <= d->lastShown - d->firstShown + 1) {
                d->choice = d->firstShown + place;
                return CHOOSER_FINISH;
            }
        }
        return CHOOSER_REDRAW;
    }
    switch (action) {
        case ACT_PAGE_UP:
            chooserPageUp(d);
            break;
        case ACT_PAGE_DOWN:
            chooserPageDown(d);
            break;
        case ACT_LEFT:
            if (d->shift > 0) d->shift--;
            break;
        case ACT_RIGHT:
            if (d->shift < d->maxLen) d->shift++;
            break;
        case ACT_LEFT_10:
            d->shift = d->shift > 10 ? d->shift - 10 : 0;
            break;
        case ACT_RIGHT_10:
            d->shift = d->shift + 10 < d->maxLen ? d->shift + 10 : d->maxLen;
            break;
        case ACT_BEGIN:
            d->shift = 0;
            break;
        case ACT_END:
            d->shift = d->maxLen - d->columns / 2;
            if (d->shift < 0) d->shift = 0;
            break;
        case ACT_HELP:
            return CHOOSER_HELP;
        case ACT_FILTER:
            openFilter(d);
            break;
        case ACT_ERASE: {
            size_t len = strlen(d->typed);
            if (len > 0) d->typed[len - 1] = '\0';
            break;
        }
        default:
            return leaveKey(d, action);
    }
    return CHOOSER_REDRAW;
}

static int leaveKey(chooser_state *d, int action) {
    switch (action) {
        case ACT_ENTER:
            d->choice = -1;
            return CHOOSER_FINISH;
        case ACT_ABORT:
            d->typed[0] = '\0';
            d->choice = -1;
            return CHOOSER_FINISH;
        default:
            return CHOOSER_REDRAW;
    }
}

/* A number finishes as soon as no longer label on the page could begin with it. */
static int digitKey(chooser_state *d, int key) {
    size_t len = strlen(d->typed);
    if (len < sizeof d->typed - 1) {
        d->typed[len++] = (char)key;
        d->typed[len] = '\0';
    }
    int last = d->lastShown - d->firstShown;
    if (last <= 8) return CHOOSER_FINISH;
    if (len >= 2) return CHOOSER_FINISH;
    int k = key - '0';
    if (k >= 2 && last <= 10 * k - 2) return CHOOSER_FINISH;
    return CHOOSER_REDRAW;
}

int chooserResult(chooser_state *d) {
    int choice = d->choice;
    if (d->typed[0]) {
        /* Only a number that labels an entry of the page chooses; any other would name an
         * entry off the page, so it leaves without a choice. */
        int n = atoi(d->typed);
        choice = n >= 1 && n <= d->lastShown - d->firstShown + 1 ? n + d->firstShown : -1;
    }
    // The labels count the entries shown; the caller counts its whole list or stack.
    if (d->shown && choice >= 0)
        choice = choice >= 1 && choice <= d->count ? d->shown[choice - 1] + 1 : -1;
    if (!d->stack) return choice;
    int size = getSizeOfZubStackDir(d->stack);
    if (choice < 1 || choice > size) return -1;
    int slot = (choice + d->stackStart - 1) % size;
    ZubStackSetCurrent(slot, d->stack);
    return slot;
}

void chooserLabel(int useNumbers, int k, char *buf) {
    if (useNumbers)
        snprintf(buf, 8, "%2d ", (k + 1) % 1000);
    else
        snprintf(buf, 8, "%c ", 'a' + k % 26);
}

int chooserTextColumn(int useNumbers) { return useNumbers ? 3 : 2; }

/* The last screen column stays empty: writing there would wrap or scroll on some
 * terminals. */
size_t chooserVisiblePart(const char *path, int shift, int column, int columns, size_t *start,
                          int *pad, int *used) {
    int room = columns - 1 - column;
    return showtext_window(path, path ? strlen(path) : 0, shift, room, start, pad, used);
}

int chooserMarkerFits(int end, int columns) { return end + 2 < columns - 1; }

const char *chooserEntry(const chooser_state *d, int i, int *slot) {
    if (d->shown) {
        if (i < 0 || i >= d->count) return NULL;
        i = d->shown[i];
    }
    return entryAt(d, i, slot);
}

/* Display index i of the whole list or stack. */
static const char *entryAt(const chooser_state *d, int i, int *slot) {
    if (d->list) return elementAtNamesetArray(i, d->list);
    int size = getSizeOfZubStackDir(d->stack);
    if (size <= 0 || i < 0) return NULL;
    int s = (d->stackStart + i) % size;
    if (slot) *slot = s;
    return elementAtZubStackDir(s, d->stack);
}

/* Keys while the filter line is open: characters are the filter's text, Backspace takes
 * the last one back, Esc drops the filter, Enter closes the line and keeps what it shows.
 * Any other key (paging, help, CTRL-c) acts as without the line: -1 lets it through. */
static int filterKey(chooser_state *d, int key) {
    chooserAction action = actionOf(key);
    if (action == ACT_ERASE) {
        if (d->filterLen > 0)
            setFilterLength(d, (int)showtext_last_unit(d->filter, (size_t)d->filterLen));
        return CHOOSER_REDRAW;
    }
    if (key == ZUB_KEY_ESC) {
        d->filtering = 0;
        setFilterLength(d, 0);
        return CHOOSER_REDRAW;
    }
    if (action == ACT_ENTER) {
        d->filtering = 0;
        return CHOOSER_REDRAW;
    }
    // Bytes of 128 and above are parts of the names' characters, not keys of their own.
    if (key >= ' ' && key < 256 && key != 127) {
        if (d->filterLen < (int)sizeof d->filter - 1) {
            d->filter[d->filterLen] = (char)key;
            setFilterLength(d, d->filterLen + 1);
        }
        return CHOOSER_REDRAW;
    }
    return -1;
}

/* The text kept from an earlier line stays; typed digits are forgotten because the labels
 * they began may change. */
static void openFilter(chooser_state *d) {
    if (!d->shown) {
        size_t n = d->total > 0 ? (size_t)d->total : 1;
        d->shown = (int *)xmalloc(n * sizeof *d->shown, "chooserFilter()");
        d->asciiOnly = (unsigned char *)xmalloc(n, "chooserFilter()");
        for (int i = 0; i < d->total; i++) {
            d->shown[i] = i;
            const unsigned char *path = (const unsigned char *)entryAt(d, i, NULL);
            int ascii = 1;
            for (; path && *path; path++) ascii &= *path < 128;
            d->asciiOnly[i] = (unsigned char)ascii;
        }
    }
    d->filtering = 1;
    d->typed[0] = '\0';
}

/* The filter cut or grown to len bytes (the new bytes already in place), the entries
 * narrowed to it and the page started again at the end, as when the chooser opens. */
static void setFilterLength(chooser_state *d, int len) {
    int within =
        len == d->filterLen + 1 && narrowsFurther(d->filter, d->filterLen, d->filter[len - 1]);
    d->filterLen = len;
    d->filter[len] = '\0';
    narrow(d, within);
    d->lastShown = -1;
    d->firstShown = 0;
}

/* 1 when every entry the filter matches after one more byte is among those it matches
 * now, so that only those need testing. Not so while a set is open (it matches nothing
 * until it closes) nor where a byte may be part of a longer character. */
static int narrowsFurther(const char *filter, int len, int added) {
    if ((unsigned char)added >= 128) return 0;
    if (len > 0 && (unsigned char)filter[len - 1] >= 128) return 0;
    for (int i = 0; i < len;) {
        if (filter[i] == '\\') {
            i += 2;
        } else if (filter[i] == '[') {
            i = dd_set_end(filter, len, i);
            if (i < 0) return 0;
        } else {
            i++;
        }
    }
    return 1;
}

/* Tests the entries shown (withinShown) or all of them against the filter and keeps the
 * ones that contain it, in order, in shown. A backslash at the end escapes nothing yet: it
 * is left out until the next character. */
static void narrow(chooser_state *d, int withinShown) {
    int len = d->filterLen;
    int escapes = 0;
    while (escapes < len && d->filter[len - 1 - escapes] == '\\') escapes++;
    if (escapes % 2) len--;
    if (len == 0) {
        for (int i = 0; i < d->total; i++) d->shown[i] = i;
        d->count = d->total;
        return;
    }
    d->pattern[0] = '*';
    memcpy(d->pattern + 1, d->filter, (size_t)len);
    d->pattern[len + 1] = '*';
    d->pattern[len + 2] = '\0';
    d->runLen = dd_literal_run(d->filter, len, d->run);
    int from = withinShown ? d->count : d->total;
    int kept = 0;
    for (int j = 0; j < from; j++) {
        int i = withinShown ? d->shown[j] : j;
        const char *path = entryAt(d, i, NULL);
        if (!path) continue;
        /* The matcher walks a path several times slower than a string search does: a path
         * without the run cannot match and need not be tried. A byte beyond ASCII may
         * belong to a character that folds to an ASCII letter, so such paths always go to
         * the matcher. */
        if (d->runLen > 0 && d->asciiOnly[i] && !dd_holds_run(path, d->run, (size_t)d->runLen))
            continue;
        if (dd_match(path, d->pattern, 1)) d->shown[kept++] = i;
    }
    d->count = kept;
}

/* The widest of count paths, at least 32: the limit of sideways scrolling. */
static int longestPath(char **paths, int count) {
    int longest = 32;
    for (int i = 0; i < count; i++) {
        int len = showtext_columns(paths[i]);
        if (len > longest) longest = len;
    }
    return longest;
}

int maxLength(nameset *list) {
    if (!list) {
        fputs(_("Zub: error in maxLength(), list == NULL\n"), stderr);
        return 32;
    }
    return longestPath(namesetGetArray(list), getSizeOfNamesetArray(list));
}

int maxLengthStack(ZubStack *stack) {
    if (!stack) {
        fputs(_("Zub: error in maxLengthStack(), s == NULL\n"), stderr);
        return 32;
    }
    return longestPath(ZubStackGetDir(stack), getSizeOfZubStackDir(stack));
}

int stackFirstSlot(ZubStack *stack) {
    int size = getSizeOfZubStackDir(stack);
    int maxsize = ZubStackGetMaxsize(stack);
    int lastadded = ZubStackGetLastadded(stack);
    if (size <= 0 || size != maxsize || lastadded >= maxsize || lastadded < -1) return 0;
    return (lastadded + 1) % size;
}
