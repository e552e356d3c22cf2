/* Folding, condensing and zooming the browser's tree. Every changing operation lays the
 * view out again and stores its new last line in *lastLine. */
#ifndef ZUB_TREEFOLD_H
#define ZUB_TREEFOLD_H

#include "records/dirnode.h"

void setFold(dirnode *node, int value, int *lastLine);
/* Folds every child of node that has children (node open and with children only). */
void condenseSubdirs(dirnode *node, int *lastLine);
/* condenseSubdirs of node's parent. */
void condense(dirnode *node, int *lastLine);
/* Sets fold on node and every descendant that has children; no relayout. */
void setFold_tree(dirnode *node, int *value);
/* Everything below node gets value; node itself stays open. */
void setFold_sub(dirnode *node, int value, int *lastLine);
/* The same for the whole view; returns the new last line. */
int setFold_all(dirnode *node, int value, int *lastLine);

/* Makes node the top of the view, remembering its place on zoomStack. Returns node, or NULL
 * without a stack or node. */
dirnode *pushZoom(dirnode *zoomStack, dirnode *node, int *lastLine);
/* Undoes the latest zoom of the view that node is in; returns the new top node, or NULL. */
dirnode *popZoom(dirnode *zoomStack, dirnode *node, int *lastLine);
/* Room for a zoomed path and its terminator. */
#define ZOOM_PATH_SIZE 1024
/* Writes the joined paths of the zoom entries into path (ZOOM_PATH_SIZE bytes); returns
 * path. */
char *getZoomStackPath(dirnode *zoomStack, char *path);
/* Writes the node's full path as the user knows it, the zoom prefix and the node's path in
 * the view, normalised, into path (ZOOM_PATH_SIZE bytes); returns path. Cut at 1023
 * characters. */
char *getZoomedFullPath(dirnode *zoomStack, dirnode *node, char *path);

#endif
