/* The interactive tree browser: opens the terminal, places the cursor on the current
 * directory, runs the key loop of the two modes (navigate and search) over the tree
 * operations, shows the help pages, follows size changes, and hands back the directory
 * chosen. The keys act through plain functions over the tree; only this file talks to the
 * terminal's input. */
#include "graphics.h"

#include <ctype.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "colors.h"
#include "common.h"
#include "display.h"
#include "treedraw.h"
#include "treefind.h"
#include "treefold.h"
#include "treemodel.h"
#include "treemoves.h"
#include "wfixpath.h"

// Besides being the Enter key, this value ends the key loop: navigateKey and commonKey return it
// for an abort too, so browserState.selected tells a choice from an abort.
#define KEY_RETURN 13

// What one run of the key loop carries from key to key. It lives on the stack of selectANode; the
// cursor, the zoom stack, the pads and the search mode are in the shared cwin instead.
typedef struct browserState {
    // Starts as the caller's graphics flags. The 't' key flips GFX_CENTER here, and the loop tests
    // that bit after the key to pick the kind of redraw.
    int flags;
    int used; /* length of the search field */
    // Fold and zoom calls get its address, since folding changes how many lines the tree takes;
    // the forward page moves read it.
    int lastLine;
    int ignoreCase;
    // Set to 1 by selectCursor alone. While it is 0, selectANode returns NULL, however the loop
    // ended.
    int selected;
} browserState;

// Written by the signal handler and cleared by the key loop, hence volatile sig_atomic_t: the loop
// has to see a change made in the middle of a read.
static volatile sig_atomic_t sizeChanged;
// Holds the path that selectANode returns. It is static so that it outlives the call, which also
// means that the next selection overwrites it and that the caller must not free it.
static char resultBuffer[DD_MAXPATH];

static void signalSigwinch(int sig);
static int showHelp(WINDOW *win, int height);
static void ioResize(void);
static void makePads(void);
static int navigateKey(int key, browserState *st, int *handled);
static int commonKey(int key, browserState *st, int *bound);
static void selectCursor(browserState *st);

/* The handler only records the change; the key loop rebuilds the screen. */
static void signalSigwinch(int) {
    sizeChanged = 1;
    // Installs the handler again for the next size change; NULL because the earlier action is
    // already kept in selectANode.
    zub_watch_sigwinch(signalSigwinch, NULL);
}

// Creates both pads for the present LINES and COLS and records that size in cwin, where the key
// loop later compares it. It overwrites the pad pointers without freeing them, so a caller that
// has pads must delete them first.
static void makePads(void) {
    // Three rows are kept for the input pad: a terminal of 24 lines gives a tree pad of 21. With
    // three lines or fewer there is no room for the tree and scrollWin becomes NULL, so callers
    // test it.
    cwin.height = LINES - 3;
    cwin.width = COLS;
    cwin.scrollWin = cwin.height > 0 ? newpad(cwin.height, COLS) : NULL;
    cwin.inputWin = newpad(3, COLS);
    if (cwin.options & GFX_COLOR) {
        colorbox(cwin.scrollWin, ZUB_PAIR_TREE | A_BOLD, 0);
        colorbox(cwin.inputWin, ZUB_PAIR_STATUS, 0);
    }
}

// Rebuilds the screen after a size change. The order matters: curses must know the new LINES and
// COLS before makePads reads them, and the old pads go before their pointers are overwritten.
static void ioResize(void) {
    // A refresh after endwin makes curses take up the terminal again and repaint it in full.
    endwin();
    wrefresh(stdscr);
    /* Without curses' own handler the new size is read here, outside the signal. */
    struct winsize ws;
    // A terminal may report zero rows or columns when it does not know its size; such values are
    // ignored. When the size is already right, resizeterm is skipped.
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0 &&
        (ws.ws_row != LINES || ws.ws_col != COLS))
        resizeterm(ws.ws_row, ws.ws_col);
    // A pad keeps the size it was made with, so it is replaced. Either pointer can be NULL after a
    // resize to a tiny window.
    if (cwin.scrollWin) delwin(cwin.scrollWin);
    if (cwin.inputWin) delwin(cwin.inputWin);
    makePads();
    if (cwin.scrollWin) scrollok(cwin.scrollWin, TRUE);
    wrefresh(stdscr);
    // Draws the tree in full on the new pads, which start out empty; with a pad missing there is
    // nothing to draw on.
    if (cwin.scrollWin && cwin.inputWin) dataRefresh(0, 1);
}

// The longest page, with 22 rows. It sets the height limit in showHelp, so a row added here must
// raise that limit too.
static const char *const helpPage1[] = {
    N_("NAVIGATE MODE:"),
    N_("h or <Left>       go left."),
    N_("j or <Down>       go down."),
    N_("k or <Up>         go up."),
    N_("l or <Right>      go right."),
    N_("* or v or <Space> go forward to dir with same name."),
    N_("# or p or <BS>    go backward to dir with same name."),
    N_("^ or a            go to beginning of line."),
    N_("$ or e            go to end of line."),
    N_("1                 go to root dir."),
    N_("g or G            go to last dir."),
    N_("f                 go page forward."),
    N_("b                 go page backward."),
    N_("u                 go half page up."),
    N_("d                 go half page down."),
    N_("t                 switch centered mode on/off."),
    N_("<Esc> or q        Abort."),
    N_("/                 Search forward."),
    N_("?                 Search backward."),
    N_("n                 Repeat latest / or ? search."),
    N_("<Enter>           Select directory."),
    N_("Press any key."),
};

/* Row 17 stays empty before the last line. */
static const char *const helpPage2[] = {
    N_("SEARCH MODE with wildcard and subdir support:"),
    N_("<Left>            go left."),
    N_("<Down>            go down."),
    N_("<Up>              go up."),
    N_("<Right>           go right."),
    N_("CTRL-v            go forward to dir with same name."),
    N_("CTRL-p            go backward to dir with same name."),
    N_("CTRL-a            go to beginning of line."),
    N_("CTRL-e            go to end of line."),
    N_("CTRL-g            go to last dir."),
    N_("CTRL-f            go page forward."),
    N_("CTRL-b            go page backward."),
    N_("CTRL-u            go half page up."),
    N_("CTRL-d            go half page down."),
    N_("<Esc> or CTRL-x   Abort SEARCH MODE."),
    N_("CTRL-n            Repeat latest / or ? search."),
    N_("<Enter>           Select directory."),
    "",
    N_("Press any key."),
};

static const char *const helpPage3[] = {
    N_("ZOOMING:"),
    N_("z or i or CTRL-i  zoom in."),
    N_("Z or o or CTRL-o  zoom out."),
    N_("c                 condense: fold current level."),
    N_("C                 condense: fold subdir level."),
    N_("w                 condense: fold current and sub levels."),
    N_("y or CTRL-y       uncondense: unfold current and sub levels."),
    N_("r or CTRL-r       uncondense: unfold all directories."),
    N_("-                 fold directory."),
    N_("+ or =            unfold directory."),
    N_("l or <Right>      unfold and go right."),
    N_("Press any key."),
};

// Shows the three pages one after another on the tree pad, each until a key is read. The tree's
// text on the pad is wiped; the key loop's dataRefresh after the key draws it again. The returned
// key is the one that left the last page, and both callers drop it.
static int showHelp(WINDOW *win, int height) {
    struct page {
        const char *const *rows;
        int count;
    } pages[] = {
        {helpPage1, (int)(sizeof helpPage1 / sizeof *helpPage1)},
        {helpPage2, (int)(sizeof helpPage2 / sizeof *helpPage2)},
        {helpPage3, (int)(sizeof helpPage3 / sizeof *helpPage3)},
    };
    wclear(win);
    // The height is that of the tree pad, not of the terminal: 22 rows are needed for the first
    // page, which means 25 terminal lines because makePads takes off three.
    if (height <= 21) {
        zub_mvwaddstr(win, 0, 0, _("Screenheight must be > 21 for help"));
        prefresh(win, 0, 0, 0, 0, height - 1, COLS - 1);
        return wgetch(stdscr);
    }
    int key = 0;
    for (const page &p : pages) {
        wclear(win);
        for (int row = 0; row < p.count; row++)
            if (p.rows[row][0]) zub_mvwaddstr(win, row, 0, _(p.rows[row]));
        prefresh(win, 0, 0, 0, 0, height - 1, COLS - 1);
        key = wgetch(stdscr);
    }
    return key;
}

// Turns the cursor into the result path. The zoom stack is needed because a zoomed tree shows only
// a part, and the path has to be the full one. The bounded copy keeps the result within
// DD_MAXPATH, terminator included.
static void selectCursor(browserState *st) {
    char *path = getZoomedFullPath(cwin.zoomStack, cwin.cursor);
    snprintf(resultBuffer, sizeof resultBuffer, "%s", path);
    zub_fixpath(resultBuffer, DD_MAXPATH);
    st->selected = 1;
}

/* The keys of navigate mode. *handled is 1 when the common keys must not be consulted. */
static int navigateKey(int key, browserState *st, int *handled) {
    dirnode *c = cwin.cursor;
    int height = cwin.height;
    *handled = 1;
    // The way out of a case decides what follows: "return" leaves *handled at 1 and the key is
    // finished, while "break" sets it to 0 and the loop offers the same key to commonKey. A new
    // case whose key also has a meaning in commonKey must return, or both actions run.
    switch (key) {
        case 'h':
        case ',':
            cwin.cursor = getNodeCursLeft(c);
            break;
        case 'l':
        case '.':
            // Unfolds first, since the move to the right needs the children to be visible.
            if (c->fold) setFold(c, 0, &st->lastLine);
            cwin.cursor = getNodeCursRight(c, st->flags);
            break;
        case 'j':
            cwin.cursor = getNodeCursDownNatural(c, st->flags);
            return key;
        case 'k':
            cwin.cursor = getNodeCursUpNatural(c, st->flags);
            return key;
        case ' ':
        case '*':
        case 'v':
            sameNameSearch(&cwin, 1, st->ignoreCase);
            break;
        case '#':
        case 'p':
        case 8:
        case KEY_BACKSPACE:
            sameNameSearch(&cwin, 0, st->ignoreCase);
            break;
        case '^':
        case 'a':
            cwin.cursor = moveLineBegin(c);
            break;
        case '$':
        case 'e':
            cwin.cursor = moveLineEnd(c);
            break;
        case '1':
            cwin.cursor = moveRoot(c);
            return key;
        case 'g':
        case 'G':
            cwin.cursor = moveLast(c);
            break;
        case 'f':
            cwin.cursor = movePageForward(c, height, st->lastLine);
            return key;
        case 'b':
            cwin.cursor = movePageBackward(c, height);
            return key;
        case 'u':
            cwin.cursor = moveHalfPageUp(c, height);
            return key;
        case 'd':
            cwin.cursor = moveHalfPageDown(c, height, st->lastLine);
            return key;
        case 't':
            st->flags ^= GFX_CENTER;
            return key;
        case 'q':
            // Ends the loop without calling selectCursor, so selectANode returns NULL.
            return KEY_RETURN;
        case '/':
        case '?':
            searchEnter(&cwin, key, &st->used);
            // It must count as handled: the loop tests searchMode again after this call, and would
            // otherwise take the '/' or '?' that opened the search as its first character.
            return key;
        case 'n':
            searchRepeat(&cwin, st->used, st->ignoreCase);
            return key;
        // Help sits on ':' in this mode because '?' searches backward; F1 opens it in both modes.
        case ':':
            showHelp(cwin.scrollWin, height);
            return key;
        case 'z':
        case 'i':
            pushZoom(cwin.zoomStack, c, &st->lastLine);
            break;
        case 'Z':
        case 'o':
            popZoom(cwin.zoomStack, c, &st->lastLine);
            break;
        case 'c':
            if (c->parent) condenseSubdirs(c->parent, &st->lastLine);
            return key;
        case 'C':
            condenseSubdirs(c, &st->lastLine);
            return key;
        case 'w':
            // Works from the parent so that the siblings are included; the root has no parent and
            // stands for itself.
            setFold_sub(c->parent ? c->parent : c, 1, &st->lastLine);
            return key;
        case 'y':
            setFold_sub(c->parent ? c->parent : c, 0, &st->lastLine);
            return key;
        case 'r':
            setFold_all(c, 0, &st->lastLine);
            return key;
        case '-':
            setFold(c, 1, &st->lastLine);
            return key;
        case '+':
        case '=':
            setFold(c, 0, &st->lastLine);
            break;
        default:
            break;
    }
    *handled = 0;
    return key;
}

/* The keys of both modes; *bound is 0 for a key that the table leaves alone. */
static int commonKey(int key, browserState *st, int *bound) {
    dirnode *c = cwin.cursor;
    int height = cwin.height;
    *bound = 1;
    // The small numbers are control characters, numbered by letter: 1 is CTRL-a, 22 is CTRL-v.
    // They stay usable while letters are being typed into the search field.
    switch (key) {
        case 1:
        case KEY_HOME:
        case KEY_A1:
            cwin.cursor = moveLineBegin(c);
            break;
        case 2:
        case KEY_PPAGE:
        case KEY_A3:
            cwin.cursor = movePageBackward(c, height);
            break;
        // CTRL-c, CTRL-q, CTRL-x, Escape and CTRL-]. In search mode the first press returns to
        // navigate mode; a second one leaves the browser without a choice.
        case 3:
        case 17:
        case 24:
        case 27:
        case 29:
            if (cwin.searchMode) {
                cwin.searchMode = 0;
                break;
            }
            return KEY_RETURN;
        case 4:
            cwin.cursor = moveHalfPageDown(c, height, st->lastLine);
            break;
        case 5:
        case KEY_C1:
        case KEY_END:
            cwin.cursor = moveLineEnd(c);
            break;
        case 6:
        case KEY_NPAGE:
        case KEY_C3:
            cwin.cursor = movePageForward(c, height, st->lastLine);
            break;
        case 7:
            cwin.cursor = moveLast(c);
            break;
        case 8:
        case KEY_BACKSPACE:
        case 127:
        case KEY_DC:
            searchDelete(&cwin, &st->used);
            break;
        // CTRL-i and the Tab key send the same code, so Tab zooms in as well.
        case 9:
            pushZoom(cwin.zoomStack, c, &st->lastLine);
            break;
        case KEY_RETURN:
        case KEY_ENTER:
            selectCursor(st);
            // KEY_ENTER is turned into KEY_RETURN here, as the loop stops on that value alone.
            return KEY_RETURN;
        case 14:
            searchRepeat(&cwin, st->used, st->ignoreCase);
            break;
        case 15:
            popZoom(cwin.zoomStack, c, &st->lastLine);
            break;
        case 16:
            sameNameSearch(&cwin, 0, st->ignoreCase);
            break;
        case 18:
            setFold_all(c, 0, &st->lastLine);
            break;
        case 21:
            cwin.cursor = moveHalfPageUp(c, height);
            break;
        case 22:
            sameNameSearch(&cwin, 1, st->ignoreCase);
            break;
        case 25:
            setFold_sub(c->parent ? c->parent : c, 0, &st->lastLine);
            break;
        case KEY_DOWN:
            cwin.cursor = getNodeCursDownNatural(c, st->flags);
            break;
        case KEY_UP:
            cwin.cursor = getNodeCursUpNatural(c, st->flags);
            break;
        case KEY_LEFT:
            cwin.cursor = getNodeCursLeft(c);
            break;
        case KEY_RIGHT:
            if (c->fold) setFold(c, 0, &st->lastLine);
            cwin.cursor = getNodeCursRight(c, st->flags);
            break;
        case KEY_F(1):
            showHelp(cwin.scrollWin, height);
            break;
        default:
            *bound = 0;
            break;
    }
    return key;
}

// Runs the browser on the tree and returns the chosen path in a static buffer. NULL stands for an
// abort, an empty tree and a terminal that could not be set up alike. The previous SIGWINCH action
// is put back on each way out after it has been replaced.
char *selectANode(dirnode *tree, int *homeFromEnv, int ignoreCase, int graphicsFlags) {
    cwin.searchMode = 0;
    cwin.options = graphicsFlags;
    if (!tree) return NULL;
    char here[DD_MAXPATH];
    getCurPath(here, DD_MAXPATH, homeFromEnv);
    cwin.cursor = locatePathOrSo(here, tree);
    /* A zoom stack of an earlier browser run in the same process is done with. */
    if (cwin.zoomStack) freeDirnode(cwin.zoomStack, 1);
    cwin.zoomStack = dirnodeNew(NULL, NULL, NULL);

    struct sigaction previous;
    sizeChanged = 0;
    // Installed before the terminal is opened, because ncurses sets its own SIGWINCH handler only
    // where the program has none.
    zub_watch_sigwinch(signalSigwinch, &previous);

    SCREEN *screen = zub_openterm();
    if (!screen) {
        sigaction(SIGWINCH, &previous, NULL);
        fputs(_("Zub: warning: Error opening terminal, falling back to stdout interface.\n"),
              stderr);
        return NULL;
    }
    if (graphicsFlags & GFX_COLOR) initcolor();
    makePads();
    if (!cwin.scrollWin || !cwin.inputWin) {
        endwin();
        delscreen(screen);
        sigaction(SIGWINCH, &previous, NULL);
        fputs(_("Zub: error creating scroll window.\n"), stderr);
        return NULL;
    }
    scrollok(cwin.scrollWin, TRUE);
    // The search text and st.used, its length, start empty together, so nothing typed in an
    // earlier run is searched for again.
    memset(cwin.search, 0, sizeof cwin.search);
    resetTreeView();
    wrefresh(stdscr);
    dataRefresh(0, 1);

    browserState st;
    st.flags = graphicsFlags;
    st.used = 0;
    st.lastLine = dirnodeGetY(getLastDescendant(cwin.cursor));
    st.ignoreCase = ignoreCase;
    st.selected = 0;

    int key = 0;
    int failedReads = 0;
    while (key != KEY_RETURN) {
        key = wgetch(stdscr);
        /* curses reports the resize done in ioResize as a key of its own; only a size that
         * the pads do not have yet needs rebuilding. */
        if (sizeChanged ||
            (key == KEY_RESIZE && (LINES - 3 != cwin.height || COLS != cwin.width))) {
            // Cleared before the rebuild, not after it: a signal that arrives during ioResize sets
            // it again and leads to another rebuild.
            sizeChanged = 0;
            ioResize();
        }
        // The resize key is no command. The rebuild done for it has already redrawn the tree, and
        // it leaves the count of failed reads as it was.
        if (key == KEY_RESIZE) continue;
        if (key == ERR) {
            /* Interrupted reads are normal; a read that keeps failing means the terminal is
             * gone: leave without a choice rather than spin. */
            if (++failedReads >= 100) break;
            continue;
        }
        failedReads = 0;
        // Taken before the key acts, for the scroll distance below.
        int oldY = dirnodeGetY(cwin.cursor);
        int handled = 0;
        // Codes 1 to 7 have no navigate meaning and go straight to commonKey. The upper end, 263,
        // is KEY_BACKSPACE in ncurses; arrow keys inside the range fall through navigateKey's
        // default to commonKey.
        if (!cwin.searchMode && key >= 8 && key <= 263) key = navigateKey(key, &st, &handled);
        if (!handled) {
            int bound = 0;
            key = commonKey(key, &st, &bound);
            /* Codes past one byte (function keys, mouse) carry no character. */
            if (!bound && cwin.searchMode && key > 0 && key <= 255)
                searchAddChar(&cwin, key, &st.used, ignoreCase);
        }
        if (st.flags & GFX_CENTER)
            dataRefresh(0, 1);
        else
            dataRefresh(oldY - dirnodeGetY(cwin.cursor), 0);
    }

    endwin();
    delscreen(screen);
    // The pointers must not outlive the screen, since ioResize deletes any pad that is not NULL.
    cwin.scrollWin = NULL;
    cwin.inputWin = NULL;
    sigaction(SIGWINCH, &previous, NULL);
    fputs("\n", stdout);
    fflush(stdout);
    if (!st.selected) return NULL;
    /* A leading '/' stands only before a drive letter ("/c:/work"); other absolute paths
     * keep theirs. */
    if (homeFromEnv && *homeFromEnv == 1 && resultBuffer[0] == '/' &&
        isalpha((unsigned char)resultBuffer[1]) && resultBuffer[2] == ':')
        memmove(resultBuffer, resultBuffer + 1, strlen(resultBuffer));
    // Normalised again, as the path may have just lost its first character: "/c:/work" has become
    // "c:/work". The move copies strlen bytes from the second character on, which brings the
    // terminator along.
    zub_fixpath(resultBuffer, DD_MAXPATH);
    return resultBuffer;
}
