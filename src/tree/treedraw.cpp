/* Turning the laid-out tree into text lines with connectors, and the -gd dump. The browser
 * draws the same lines on the screen. */
#include "tree/treedraw.h"

#include <stdio.h>
#include <string.h>

#include "base/showname.h"
#include "base/showtext.h"
#include "core/common.h"
#include "records/Text.h"

#define LINE_SIZE TREE_LINE_SIZE

static int segmentOf(dirnode *current, int w, int cY, int cFold, int L, dirnode *cursor, char *seg);
static int putCell(char *seg, const char *name, size_t n, int marked);
static int nameColumns(const char *name, int stdioForm);
static char *treeLine(dirnode *node, int childY, int *line, dirnode *cursor, int childFold,
                      int stdioForm, char *result);

/* The columns the name takes where its line is shown: on the screen, or escaped for a
 * terminal written to by stdio, where a control byte takes four even in a single-byte
 * locale. The blanks and bars below a name must take the same. */
static int nameColumns(const char *name, int stdioForm) {
    if (!name) return 0;
    return stdioForm ? showtext_stdio_width(name, strlen(name)) : str_columns(name);
}

static int putCell(char *seg, const char *name, size_t n, int marked) {
    seg[0] = marked ? TREE_MARK_OPEN : ' ';
    memcpy(seg + 1, name, n);
    seg[n + 1] = marked ? TREE_MARK_CLOSE : ' ';
    return (int)n + 2;
}

/* The segment that current, whose name takes w columns, adds to line L when the walk came
 * up from a child on line cY; returns its length, or -1 when the segment starts the line
 * afresh (a leaf or folded node, whose cell is the line's last piece). */
static int segmentOf(dirnode *current, int w, int cY, int cFold, int L, dirnode *cursor,
                     char *seg) {
    const char *name = current->name ? current->name : "";
    size_t n = strlen(name);
    int len;
    int connector = 0;
    if (current->fold || current->size <= 0) {
        putCell(seg, name, n, current == cursor);
        return -1;
    }
    if (current->size == 1 || cY == current->y) {
        const char *join = current->size == 1 ? "---" : "-+-";
        if (current->y == L) {
            len = putCell(seg, name, n, current == cursor);
            memcpy(seg + len, join, 3);
            len += 3;
            connector = 1;
        } else {
            memset(seg, ' ', w);
            memcpy(seg + w, current->size == 1 ? "     " : "  |  ", 5);
            len = w + 5;
        }
    } else {
        int fromLast = cY == current->subdirs[current->size - 1]->y;
        memset(seg, ' ', w);
        const char *piece;
        if (fromLast)
            piece = cY == L ? "  `-" : "     ";
        else
            piece = cY == L ? "  |-" : "  |  ";
        size_t plen = strlen(piece);
        memcpy(seg + w, piece, plen);
        len = w + (int)plen;
        connector = cY == L;
    }
    if (connector && cFold == 1) seg[len - 1] = '+';
    return len;
}

char *getTreeLine(dirnode *node, int childY, int *line, dirnode *cursor, int childFold,
                  char *result) {
    return treeLine(node, childY, line, cursor, childFold, 0, result);
}

/* getTreeLine, with the widths of names shown escaped by stdio when stdioForm is set. */
static char *treeLine(dirnode *node, int childY, int *line, dirnode *cursor, int childFold,
                      int stdioForm, char *result) {
    if (!node || !line) return NULL;
    char work[LINE_SIZE];
    char seg[LINE_SIZE + 8];
    int L = *line;
    /* Segments are laid down right to left from the end of the work buffer, so that each
     * ancestor's piece costs only its own length. */
    size_t end = LINE_SIZE - 1;
    size_t pos = end;
    work[end] = '\0';
    dirnode *current = node;
    int cY = childY, cFold = childFold;
    while (current) {
        size_t n = current->name ? strlen(current->name) : 0;
        /* blanks under a name take its columns, which escapes make more than its bytes */
        size_t w = (size_t)nameColumns(current->name, stdioForm);
        if ((n > w ? n : w) + (end - pos) + 8 > LINE_SIZE) {
            snprintf(result, LINE_SIZE, "%s",
                     _("Zub: error: line too long in function getTreeLine()"));
            return result;
        }
        int len = segmentOf(current, (int)w, cY, cFold, L, cursor, seg);
        if (len < 0) {
            pos = end;
            len = (int)n + 2;
        }
        pos -= len;
        memcpy(work + pos, seg, len);
        if (!current->parent) break;
        cFold = current->fold;
        cY = current->y;
        current = current->parent;
    }
    size_t at = 0;
    if (L != 0) result[at++] = ' ';
    memcpy(result + at, work + pos, end - pos + 1);
    return result;
}

/* Every dump line goes out to standard output, escaped when it is a terminal (asked once
 * per dump and passed down as terminal). */
/* Apart from the walk, so that the line's buffer is not on the stack once per level. */
__attribute__((noinline)) static void dumpLeaf(dirnode *node, int terminal) {
    char line[LINE_SIZE];
    treeLine(node, node->y, &node->y, NULL, 0, terminal, line);
    showname_line(stdout, line, strlen(line), terminal);
}

static void dumpLeaves(dirnode *node, int terminal) {
    if (node->size <= 0) {
        dumpLeaf(node, terminal);
        return;
    }
    for (int i = 0; i < node->size; i++) dumpLeaves(node->subdirs[i], terminal);
}

/* The dump of a whole tree writes each line left to right while it walks the tree: the
 * part of a line left of a node (bars and blanks of its ancestors) is the same for every
 * line below it, so it is kept once in pass[] instead of being rebuilt per line from the
 * ancestors. Lines that could reach the length limit, and folded subtrees, are left to
 * the line-at-a-time writer (getTreeLine), whose text they must match. */
typedef struct dumpState {
    char line[LINE_SIZE];
    char pass[LINE_SIZE];
    char work[LINE_SIZE]; /* the line-at-a-time writer's */
} dumpState;

/* The walk serves both trees: dirnodes, and a tree build (treeBuildOrder) that the dump of
 * a whole tree file writes without making dirnodes. Each view gives a node's name, its
 * children, whether it is folded, and the line-at-a-time writer for a subtree's leaves
 * (line0: the subtree's first leaf is on the dump's first line). */
struct DirnodeView {
    typedef dirnode *Node;
    int terminal;
    const char *name(Node n) const { return n->name ? n->name : ""; }
    int count(Node n) const { return n->size; }
    Node child(Node n, int i) const { return n->subdirs[i]; }
    bool folded(Node n) const { return n->fold && n->size > 0; }
    void leaves(Node n, int) const { dumpLeaves(n, terminal); }
};

struct BuildView {
    typedef uint32_t Node;
    int terminal;
    char *work; /* LINE_SIZE bytes */
    const treeBuildNode *nodes;
    const char *names;
    const uint32_t *kids;
    const char *name(Node n) const { return names + nodes[n].name; }
    int count(Node n) const { return (int)nodes[n].next; }
    Node child(Node n, int i) const { return kids[nodes[n].first + i]; }
    bool folded(Node) const { return false; }
    void leaves(Node n, int line0) const;
    void leafLine(Node leaf, int line0) const;
};

void BuildView::leaves(Node n, int line0) const {
    if (count(n) == 0) {
        leafLine(n, line0);
        return;
    }
    for (int i = 0; i < count(n); i++) leaves(child(n, i), line0 && i == 0);
}

/* getTreeLine's text for a leaf of an unfolded tree without cursor, built the same way
 * from the leaf up to the root: the children of a node lie on lines of their own, the
 * first one on its parent's line. */
void BuildView::leafLine(Node leaf, int line0) const {
    size_t end = LINE_SIZE - 1;
    size_t pos = end;
    work[end] = '\0';
    Node current = leaf, from = 0;
    int fromOnLine = 1; /* the child the walk came up from is on the leaf's line */
    for (;;) {
        const char *nm = name(current);
        size_t n = strlen(nm);
        /* blanks under a name take its columns, which escapes make more than its bytes */
        int w = nameColumns(nm, terminal);
        if ((n > (size_t)w ? n : (size_t)w) + (end - pos) + 8 > LINE_SIZE) {
            puts(_("Zub: error: line too long in function getTreeLine()"));
            return;
        }
        int size = count(current);
        size_t len;
        char *seg = work + pos;
        if (size == 0) {
            len = n + 2;
            seg -= len;
            putCell(seg, nm, n, 0);
        } else {
            int fromFirst = child(current, 0) == from;
            int fromLast = child(current, size - 1) == from;
            const char *piece;
            if (size == 1 || fromFirst) {
                if (fromOnLine) {
                    len = n + 5;
                    seg -= len;
                    putCell(seg, nm, n, 0);
                    memcpy(seg + n + 2, size == 1 ? "---" : "-+-", 3);
                    goto placed;
                }
                piece = size == 1 ? "     " : "  |  ";
            } else if (fromLast) {
                piece = fromOnLine ? "  `-" : "     ";
            } else {
                piece = fromOnLine ? "  |-" : "  |  ";
            }
            len = (size_t)w + strlen(piece);
            seg -= len;
            memset(seg, ' ', (size_t)w);
            memcpy(seg + w, piece, strlen(piece));
            fromOnLine = fromOnLine && (size == 1 || fromFirst);
        }
    placed:
        pos -= len;
        if (current == 0) break;
        from = current;
        current = nodes[current].parent;
    }
    if (!line0) putchar(' ');
    showname_line(stdout, work + pos, end - pos, terminal);
}

template <typename View>
static void dumpChain(const View &v, dumpState *st, typename View::Node node, size_t len,
                      size_t passLen, size_t longest, int line0) {
    const char *name = v.name(node);
    size_t n = strlen(name);
    int w = nameColumns(name, v.terminal);
    int size = v.count(node);
    size_t wider = (size_t)w > n ? (size_t)w : n;
    if (wider > longest) longest = wider;
    if (v.folded(node)) {
        v.leaves(node, line0);
        return;
    }
    /* cell, connector, and the ancestors' part for the lines below: all must fit */
    if (len + n + 5 + longest + 8 > LINE_SIZE || passLen + w + 5 + longest + 8 > LINE_SIZE) {
        v.leaves(node, line0);
        return;
    }
    st->line[len++] = ' ';
    memcpy(st->line + len, name, n);
    len += n;
    st->line[len++] = ' ';
    if (size <= 0) {
        showname_line(stdout, st->line, len, v.terminal);
        return;
    }
    memcpy(st->line + len, size == 1 ? "---" : "-+-", 3);
    len += 3;
    memset(st->pass + passLen, ' ', w);
    for (int i = 0; i < size; i++) {
        int last = i == size - 1;
        memcpy(st->pass + passLen + w, last ? "     " : "  |  ", 5);
        if (i > 0) {
            memcpy(st->line, st->pass, passLen + w);
            memcpy(st->line + passLen + w, last ? "  `-" : "  |-", 4);
            len = passLen + w + 4;
        }
        dumpChain(v, st, v.child(node, i), len, passLen + w + 5, longest, line0 && i == 0);
    }
}

void dumpTree(dirnode *node) {
    if (!node) return;
    int terminal = showname_terminal(stdout);
    if (node->parent) {
        dumpLeaves(node, terminal);
        return;
    }
    dumpState st;
    st.pass[0] = ' ';
    /* the top line has no leading blank; the others begin with one */
    dumpChain(DirnodeView{terminal}, &st, node, 0, 1, 0, 1);
}

void dumpTreeBuild(treeBuild *b) {
    if (!b) return;
    BuildView v;
    v.terminal = showname_terminal(stdout);
    uint32_t count;
    v.nodes = treeBuildOrder(b, &count, &v.names, &v.kids);
    dumpState st;
    st.pass[0] = ' ';
    v.work = st.work;
    dumpChain(v, &st, 0, 0, 1, 0, 1);
}
