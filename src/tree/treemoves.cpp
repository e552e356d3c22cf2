/* Cursor movement in the browser: parent and children, siblings, the same depth above and
 * below, lines, the top and the end, pages. The neighbours in display order are found from
 * the links around the node, never by walking from the top node, so that a move costs the
 * same on a tree of a whole disk as on a small one. */
#include "tree/treemoves.h"

#include "core/common.h"
#include "tree/treemodel.h"

static dirnode *moveToLine(dirnode *node, int line);

dirnode *Right(dirnode *node) {
    if (!node || node->fold || node->size <= 0) return NULL;
    return node->subdirs[0];
}
dirnode *getNodeCursLeft(dirnode *node) {
    if (!node) return NULL;
    return node->parent ? node->parent : node;
}

dirnode *getNodeCursRight(dirnode *node, int flags) {
    if (!node) return NULL;
    dirnode *child = Right(node);
    if (child) return child;
    if (flags & GFX_ALTNAV) return node;
    for (dirnode *n = node; n; n = n->parent)
        if (n->down) return n->down;
    return node;
}

dirnode *getNodeNext(dirnode *node) {
    if (!node) return NULL;
    dirnode *child = Right(node);
    if (child) return child;
    for (dirnode *n = node; n; n = n->parent)
        if (n->down) return n->down;
    return NULL;
}

/* The last node of the line above is the end of the previous sibling's subtree; a first
 * child's previous node is its parent, on the same line. */
dirnode *getNodePrev(dirnode *node) {
    if (!node) return NULL;
    if (node->up) return getLastInSubtree(node->up);
    if (node->parent) return node->parent;
    return node;
}

dirnode *getNodeCursUpNatural(dirnode *node, int flags) {
    if (!node) return NULL;
    if (node->up) return node->up;
    if (flags & GFX_ALTNAV) return node;
    int depth = getNodeDepth(node);
    dirnode *p = getNodePrev(node);
    if (p == node) return node;
    int pDepth = depth - 1; /* no previous sibling: p is the parent */
    while (pDepth != depth) {
        dirnode *q;
        if (p->up) {
            q = p->up;
            /* going down the last children adds one level per step */
            while (!q->fold && q->size > 0) {
                q = q->subdirs[q->size - 1];
                pDepth++;
            }
        } else if (p->parent) {
            q = p->parent;
            pDepth--;
        } else {
            return getNodePrev(node);
        }
        p = q;
    }
    return p;
}

dirnode *getNodeCursDownNatural(dirnode *node, int flags) {
    if (!node) return NULL;
    if (node->down) return node->down;
    if (flags & GFX_ALTNAV) return node;
    int depth = getNodeDepth(node);
    dirnode *c = getNodeCursRight(node, flags);
    if (c == node) return node;
    /* c is node's first child, or the next sibling of the nearest ancestor that has one */
    int cDepth;
    if (c->parent == node) {
        cDepth = depth + 1;
    } else {
        cDepth = depth;
        for (dirnode *n = node; n && n->down != c; n = n->parent) cDepth--;
    }
    while (cDepth != depth) {
        dirnode *next = Right(c);
        if (next) {
            cDepth++;
        } else {
            dirnode *n = c;
            while (n && !n->down) {
                n = n->parent;
                cDepth--;
            }
            if (!n) return getNodeCursRight(node, 1);
            next = n->down;
        }
        c = next;
    }
    return c;
}

static dirnode *moveToLine(dirnode *node, int line) {
    dirnode *r = getAnyNodeInLevel(node, line);
    return r ? r : node;
}

dirnode *moveLineBegin(dirnode *node) { return moveToLine(node, dirnodeGetY(node)); }

dirnode *moveLineEnd(dirnode *node) { return getLastNodeInSameLevel(node); }

dirnode *moveRoot(dirnode *node) { return endOfRecursionOfDirnodeParent(node); }

dirnode *moveLast(dirnode *node) { return getLastDescendant(node); }

dirnode *movePageForward(dirnode *node, int height, int lastLine) {
    int line = dirnodeGetY(node) + height;
    return moveToLine(node, line < lastLine ? line : lastLine);
}

dirnode *movePageBackward(dirnode *node, int height) {
    int line = dirnodeGetY(node) - height;
    return moveToLine(node, line > 0 ? line : 0);
}

dirnode *moveHalfPageDown(dirnode *node, int height, int lastLine) {
    int line = dirnodeGetY(node) + height / 2;
    return moveToLine(node, line < lastLine ? line : lastLine);
}

dirnode *moveHalfPageUp(dirnode *node, int height) {
    int line = dirnodeGetY(node) - height / 2;
    return moveToLine(node, line > 0 ? line : 0);
}
