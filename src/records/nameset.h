/* nameset: the program's list type, an exact-size array of owned strings. */
#ifndef ZUB_NAMESET_H
#define ZUB_NAMESET_H

#include <stddef.h>
#include <stdio.h>

typedef struct namesetBlocks namesetBlocks;

typedef struct nameset {
    /* Allocated and resized only by the operations below, which may keep spare slots. */
    char **array; /* NULL when size is 0 */
    int size;
    namesetBlocks *blocks; /* blocks holding some of the strings, or NULL */
} nameset;

/* Every operation given a NULL set does nothing and returns NULL, 0 or the empty answer. */
nameset *namesetNew(void);
/* cleanup 1 frees the strings too. The set's blocks go with it either way. */
void freeNameset(nameset *set, int cleanup);
/* The set takes the malloc'd block of size bytes: strings stored in it may be entries of the
 * set, which then frees them with the block in one go, never one by one. A search that keeps
 * thousands of matches so saves an allocation and a free for each. */
void namesetAdoptBlock(nameset *set, char *block, size_t size);
char **namesetGetArray(nameset *set);
int namesetHasArray(nameset *set);
int getSizeOfNamesetArray(nameset *set);
int isEmptyNamesetArray(nameset *set);
/* The slot's pointer, not a copy; NULL out of range. */
char *elementAtNamesetArray(int index, nameset *set);
void setSizeOfNamesetArray(nameset *set, int n);
void putElementAtNamesetArray(char *text, int position, nameset *set);
void addToNamesetArray(char *text, nameset *set);
void extendNamesetArray(nameset *source, nameset *destination);
void deepExtendNamesetArray(nameset *source, nameset *destination);
void removeElementAtNamesetArray(int index, nameset *set, int cleanup);
/* Frees the string at index as freeNameset would (not when a block of the set holds it) and
 * leaves the slot NULL. */
void releaseElementAtNamesetArray(int index, nameset *set);
void insertElementAtNamesetArray(char *text, int position, nameset *set);
nameset *copyNameset(nameset *set, int deep);
void printNameset(const char *indent, nameset *set, FILE *stream, int showNull);

#endif
