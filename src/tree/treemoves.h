/* Cursor moves over the laid-out tree. Display order is the pre-order of the visible tree,
 * line by line. Only the GFX_ALTNAV bit of flags counts. */
#ifndef ZUB_TREEMOVES_H
#define ZUB_TREEMOVES_H

#include "records/dirnode.h"

dirnode *Right(dirnode *node);

dirnode *getNodeCursLeft(dirnode *node);
dirnode *getNodeCursRight(dirnode *node, int flags);
/* The previous node in display order; node itself at the top. */
dirnode *getNodePrev(dirnode *node);
/* The next node in display order, or NULL after the last. */
dirnode *getNodeNext(dirnode *node);
dirnode *getNodeCursUpNatural(dirnode *node, int flags);
dirnode *getNodeCursDownNatural(dirnode *node, int flags);

/* The moves of the browser's keys; lastLine is the view's last line, height the rows of the
 * tree area. */
dirnode *moveLineBegin(dirnode *node);
dirnode *moveLineEnd(dirnode *node);
dirnode *moveRoot(dirnode *node);
dirnode *moveLast(dirnode *node);
dirnode *movePageForward(dirnode *node, int height, int lastLine);
dirnode *movePageBackward(dirnode *node, int height);
dirnode *moveHalfPageDown(dirnode *node, int height, int lastLine);
dirnode *moveHalfPageUp(dirnode *node, int height);

#endif
