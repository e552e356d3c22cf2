/* ZubStack: the directory-stack record, the ring positions and an array of owned paths. The
 * array operations are those of nameset, on the dir field. */
#include "ZubStack.h"

#include <stdlib.h>

#include "Error.h"
#include "Text.h"
#include "recordarray.h"

static const RecordArrayNames ZubStackNames = {"setSizeOfZubStackDir(w, size)",
                                               "putElementAtZubStackDir(t, position, set)",
                                               "addToZubStackDir()"};

static char *sameText(char *text) { return text; }

ZubStack *ZubStackNew(int maxsize) {
    ZubStack *stack = (ZubStack *)malloc(sizeof(ZubStack));
    if (stack == NULL) malloc_error("ZubStackNew()");
    stack->maxsize = maxsize;
    stack->lastadded = 0;
    stack->current = 0;
    stack->dir = NULL;
    stack->size = 0;
    return stack;
}

void freeZubStack(ZubStack *stack, int cleanup) {
    if (stack == NULL) return;
    if (cleanup == 1)
        for (int i = 0; i < stack->size; i++) free(stack->dir[i]);
    free(stack->dir);
    free(stack);
}

int ZubStackGetMaxsize(ZubStack *stack) { return stack ? stack->maxsize : 0; }

int ZubStackGetLastadded(ZubStack *stack) { return stack ? stack->lastadded : 0; }

int ZubStackGetCurrent(ZubStack *stack) { return stack ? stack->current : 0; }

void ZubStackSetMaxsize(int value, ZubStack *stack) {
    if (stack) stack->maxsize = value;
}

void ZubStackSetLastadded(int value, ZubStack *stack) {
    if (stack) stack->lastadded = value;
}

void ZubStackSetCurrent(int value, ZubStack *stack) {
    if (stack) stack->current = value;
}

char **ZubStackGetDir(ZubStack *stack) { return stack ? stack->dir : NULL; }

int ZubStackHasDir(ZubStack *stack) { return stack && stack->size > 0; }

int getSizeOfZubStackDir(ZubStack *stack) { return stack ? stack->size : 0; }

int isEmptyZubStackDir(ZubStack *stack) { return stack == NULL || stack->size <= 0; }

char *elementAtZubStackDir(int index, ZubStack *stack) {
    if (stack == NULL || index < 0 || index >= stack->size) return NULL;
    return stack->dir[index];
}

void setSizeOfZubStackDir(ZubStack *stack, int n) {
    if (stack == NULL) return;
    recordArraySetSize(&stack->dir, &stack->size, n, ZubStackNames);
}

void putElementAtZubStackDir(char *text, int position, ZubStack *stack) {
    if (stack == NULL) return;
    recordArrayPut(&stack->dir, &stack->size, text, position, ZubStackNames);
}

void addToZubStackDir(char *text, ZubStack *stack) {
    if (stack == NULL) return;
    recordArrayAdd(&stack->dir, &stack->size, text, ZubStackNames);
}

void extendZubStackDir(ZubStack *source, ZubStack *destination) {
    if (source == NULL || destination == NULL) return;
    recordArrayExtend(&source->dir, &source->size, &destination->dir, &destination->size, sameText,
                      ZubStackNames);
}

void deepExtendZubStackDir(ZubStack *source, ZubStack *destination) {
    if (source == NULL || destination == NULL) return;
    recordArrayExtend(&source->dir, &source->size, &destination->dir, &destination->size, textNew,
                      ZubStackNames);
}

void removeElementAtZubStackDir(int index, ZubStack *stack, int cleanup) {
    if (stack == NULL || index < 0 || index >= stack->size) return;
    if (cleanup == 1) free(stack->dir[index]);
    recordArrayRemove(&stack->dir, &stack->size, index, ZubStackNames);
}

void insertElementAtZubStackDir(char *text, int position, ZubStack *stack) {
    if (stack == NULL) return;
    recordArrayInsert(&stack->dir, &stack->size, text, position, ZubStackNames);
}

ZubStack *copyZubStack(ZubStack *stack, int deep) {
    if (stack == NULL) return NULL;
    ZubStack *copy = (ZubStack *)malloc(sizeof(ZubStack));
    if (copy == NULL) malloc_error("copyZubStack()");
    copy->maxsize = stack->maxsize;
    copy->lastadded = stack->lastadded;
    copy->current = stack->current;
    copy->dir = NULL;
    copy->size = 0;
    if (deep == 1)
        deepExtendZubStackDir(stack, copy);
    else
        extendZubStackDir(stack, copy);
    return copy;
}

void printZubStack(const char *indent, ZubStack *stack, FILE *stream, int showNull) {
    showNull = showNull == 1;
    if (indent == NULL) indent = "";
    if (stack == NULL) {
        recordPrintNull(indent, stream, showNull);
        return;
    }
    char *inner = concat(indent, " ");
    fprintf(stream, "%s{\n", indent);
    fprintf(stream, "%sint maxsize : %d\n", inner, stack->maxsize);
    fprintf(stream, "%sint lastadded : %d\n", inner, stack->lastadded);
    fprintf(stream, "%sint current : %d\n", inner, stack->current);
    recordArrayPrint(inner, stack->dir, stack->size, stream, showNull, "text dir",
                     [&](int i, char *text) {
                         if (text != NULL)
                             fprintf(stream, "%stext dir[%d] : %s\n", inner, i, text);
                         else if (showNull)
                             fprintf(stream, "%stext dir[%d] : NULL\n", inner, i);
                     });
    fprintf(stream, "%s}\n", indent);
    free(inner);
}
