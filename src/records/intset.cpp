/* intset: the integer twin of nameset, an exact-size array of ints with its count. */
#include "intset.h"

#include <stdlib.h>

#include "Error.h"
#include "Text.h"
#include "recordarray.h"

static const RecordArrayNames intsetNames = {
    "setSizeOfIntset(i, size)", "putElementAtIntset(i, position, set)", "addToIntset()"};

static int sameValue(int value) { return value; }

intset *intsetNew(void) {
    intset *set = (intset *)malloc(sizeof(intset));
    if (set == NULL) malloc_error("intsetNew()");
    set->array = NULL;
    set->size = 0;
    return set;
}

void freeIntset(intset *set) {
    if (set == NULL) return;
    free(set->array);
    free(set);
}

int *intsetGetArray(intset *set) { return set ? set->array : NULL; }

int intsetHasArray(intset *set) { return set && set->size > 0; }

int getSizeOfIntset(intset *set) { return set ? set->size : 0; }

int isEmptyIntset(intset *set) { return set == NULL || set->size <= 0; }

int elementAtIntset(int index, intset *set) {
    if (set == NULL || index < 0 || index >= set->size) return 0;
    return set->array[index];
}

void setSizeOfIntset(intset *set, int n) {
    if (set == NULL) return;
    recordArraySetSize(&set->array, &set->size, n, intsetNames);
}

void putElementAtIntset(int value, int position, intset *set) {
    if (set == NULL) return;
    recordArrayPut(&set->array, &set->size, value, position, intsetNames);
}

void addToIntset(int value, intset *set) {
    if (set == NULL) return;
    recordArrayAdd(&set->array, &set->size, value, intsetNames);
}

void extendIntset(intset *source, intset *destination) {
    if (source == NULL || destination == NULL) return;
    recordArrayExtend(&source->array, &source->size, &destination->array, &destination->size,
                      sameValue, intsetNames);
}

void removeElementAtIntset(int index, intset *set) {
    if (set == NULL) return;
    recordArrayRemove(&set->array, &set->size, index, intsetNames);
}

void insertElementAtIntset(int value, int position, intset *set) {
    if (set == NULL) return;
    recordArrayInsert(&set->array, &set->size, value, position, intsetNames);
}

intset *copyIntset(intset *set) {
    if (set == NULL) return NULL;
    intset *copy = (intset *)malloc(sizeof(intset));
    if (copy == NULL) malloc_error("copyIntset()");
    copy->array = NULL;
    copy->size = 0;
    extendIntset(set, copy);
    return copy;
}

void printIntset(const char *indent, intset *set, FILE *stream, int showNull) {
    showNull = showNull == 1;
    if (indent == NULL) indent = "";
    if (set == NULL) {
        recordPrintNull(indent, stream, showNull);
        return;
    }
    char *inner = concat(indent, " ");
    fprintf(stream, "%s{\n", indent);
    recordArrayPrint(
        inner, set->array, set->size, stream, showNull, "int array",
        [&](int i, int value) { fprintf(stream, "%sint array[%d] : %d\n", inner, i, value); });
    fprintf(stream, "%s}\n", indent);
    free(inner);
}
