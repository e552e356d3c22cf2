/* The disk scanner: builds tree data files by walking a directory tree. */
#ifndef ZUB_SCANNER_H
#define ZUB_SCANNER_H

#include <stdio.h>

#include "records/nameset.h"

typedef struct dirqueue_node {
    char *name;
    struct dirqueue_node *next;
} dirqueue_node;

typedef struct dirqueue {
    dirqueue_node *head;
    dirqueue_node *tail; /* meaningful only while head is not NULL */
} dirqueue;

/* Scans path into treefile (both 1024-byte buffers, normalised in place). treefile may be
 * replaced by the name of the file actually written (the temporary-directory fallback).
 * 0, or -1 when the scan could not be written anywhere (reported). */
int scanDisk(char *path, char *treefile, int relative, int append, int *homeFromEnv,
             nameset *excludes);
/* Depth first from dir, with ZUBSCANTHREADS threads (default: one per usable processor, up
 * to eight); pseudo file systems are listed but not entered unless ZUBSCANPSEUDO is set to
 * other than 0. The current directory is the same on return as on entry. */
void finddirs(const char *dir, int *offset, FILE *out, int *homeFromEnv, nameset *excludes);
void q_insert(dirqueue *queue, const char *name);
/* 1 with the head's name copied into buffer (DD_MAXPATH bytes), 0 when empty. */
int q_remove(dirqueue *queue, char *buffer);

#endif
