/* intset: the integer twin of nameset. */
#ifndef ZUB_INTSET_H
#define ZUB_INTSET_H

#include <stdio.h>

typedef struct intset {
    /* Allocated and resized only by the operations below, which may keep spare slots. */
    int *array; /* NULL when size is 0 */
    int size;
} intset;

intset *intsetNew(void);
void freeIntset(intset *set);
int *intsetGetArray(intset *set);
int intsetHasArray(intset *set);
int getSizeOfIntset(intset *set);
int isEmptyIntset(intset *set);
int elementAtIntset(int index, intset *set); /* 0 out of range */
void setSizeOfIntset(intset *set, int n);
void putElementAtIntset(int value, int position, intset *set);
void addToIntset(int value, intset *set);
void extendIntset(intset *source, intset *destination);
void removeElementAtIntset(int index, intset *set);
void insertElementAtIntset(int value, int position, intset *set);
intset *copyIntset(intset *set);
void printIntset(const char *indent, intset *set, FILE *stream, int showNull);

#endif
