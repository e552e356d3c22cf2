/* ZubStack: the directory-stack record, a ring of at most maxsize owned paths. */
#ifndef ZUB_ZUBSTACK_H
#define ZUB_ZUBSTACK_H

#include <stdio.h>

typedef struct ZubStack {
    int maxsize;   /* capacity; 0 or less switches the stack off */
    int lastadded; /* slot of the newest path, -1 when none */
    int current;   /* slot the user is at, -1 when none */
    /* Allocated and resized only by the operations below, which may keep spare slots. */
    char **dir; /* the slots; NULL when size is 0 */
    int size;
    /* What the stack file module remembers of this stack's file since it was read: the
     * path added since (owned) and one block of its own (owned). Freed with the record,
     * not copied; NULL until then. */
    char *added;
    void *fileSeen;
} ZubStack;

/* Sets maxsize, lastadded and current to 0, the array empty. */
ZubStack *ZubStackNew(int maxsize);
void freeZubStack(ZubStack *stack, int cleanup);
int ZubStackGetMaxsize(ZubStack *stack);
int ZubStackGetLastadded(ZubStack *stack);
int ZubStackGetCurrent(ZubStack *stack);
void ZubStackSetMaxsize(int value, ZubStack *stack);
void ZubStackSetLastadded(int value, ZubStack *stack);
void ZubStackSetCurrent(int value, ZubStack *stack);
char **ZubStackGetDir(ZubStack *stack);
int ZubStackHasDir(ZubStack *stack);
int getSizeOfZubStackDir(ZubStack *stack);
int isEmptyZubStackDir(ZubStack *stack);
char *elementAtZubStackDir(int index, ZubStack *stack);
void setSizeOfZubStackDir(ZubStack *stack, int n);
void putElementAtZubStackDir(char *text, int position, ZubStack *stack);
void addToZubStackDir(char *text, ZubStack *stack);
void extendZubStackDir(ZubStack *source, ZubStack *destination);
void deepExtendZubStackDir(ZubStack *source, ZubStack *destination);
void removeElementAtZubStackDir(int index, ZubStack *stack, int cleanup);
void insertElementAtZubStackDir(char *text, int position, ZubStack *stack);
ZubStack *copyZubStack(ZubStack *stack, int deep);
void printZubStack(const char *indent, ZubStack *stack, FILE *stream, int showNull);

#endif
