/* nameset: the program's list type, an exact-size array of strings with its count. Whether
 * the strings are owned is the caller's convention; the program stores textNew copies and
 * releases its lists with cleanup 1. */
#include "nameset.h"

#include <stdlib.h>

#include "Error.h"
#include "Text.h"
#include "recordarray.h"

static const RecordArrayNames namesetNames = {"setSizeOfNamesetArray(n, size)",
                                              "putElementAtNamesetArray(t, position, set)",
                                              "addToNamesetArray()"};

static char *sameText(char *text) { return text; }

nameset *namesetNew(void) {
    nameset *set = (nameset *)malloc(sizeof(nameset));
    if (set == NULL) malloc_error("namesetNew()");
    set->array = NULL;
    set->size = 0;
    return set;
}

void freeNameset(nameset *set, int cleanup) {
    if (set == NULL) return;
    if (cleanup == 1)
        for (int i = 0; i < set->size; i++) free(set->array[i]);
    free(set->array);
    free(set);
}

char **namesetGetArray(nameset *set) { return set ? set->array : NULL; }

int namesetHasArray(nameset *set) { return set && set->size > 0; }

int getSizeOfNamesetArray(nameset *set) { return set ? set->size : 0; }

int isEmptyNamesetArray(nameset *set) { return set == NULL || set->size <= 0; }

char *elementAtNamesetArray(int index, nameset *set) {
    if (set == NULL || index < 0 || index >= set->size) return NULL;
    return set->array[index];
}

void setSizeOfNamesetArray(nameset *set, int n) {
    if (set == NULL) return;
    recordArraySetSize(&set->array, &set->size, n, namesetNames);
}

void putElementAtNamesetArray(char *text, int position, nameset *set) {
    if (set == NULL) return;
    recordArrayPut(&set->array, &set->size, text, position, namesetNames);
}

void addToNamesetArray(char *text, nameset *set) {
    if (set == NULL) return;
    recordArrayAdd(&set->array, &set->size, text, namesetNames);
}

void extendNamesetArray(nameset *source, nameset *destination) {
    if (source == NULL || destination == NULL) return;
    recordArrayExtend(&source->array, &source->size, &destination->array, &destination->size,
                      sameText, namesetNames);
}

void deepExtendNamesetArray(nameset *source, nameset *destination) {
    if (source == NULL || destination == NULL) return;
    recordArrayExtend(&source->array, &source->size, &destination->array, &destination->size,
                      textNew, namesetNames);
}

void removeElementAtNamesetArray(int index, nameset *set, int cleanup) {
    if (set == NULL || index < 0 || index >= set->size) return;
    if (cleanup == 1) free(set->array[index]);
    recordArrayRemove(&set->array, &set->size, index, namesetNames);
}

void insertElementAtNamesetArray(char *text, int position, nameset *set) {
    if (set == NULL) return;
    recordArrayInsert(&set->array, &set->size, text, position, namesetNames);
}

nameset *copyNameset(nameset *set, int deep) {
    if (set == NULL) return NULL;
    nameset *copy = (nameset *)malloc(sizeof(nameset));
    if (copy == NULL) malloc_error("copyNameset()");
    copy->array = NULL;
    copy->size = 0;
    if (deep == 1)
        deepExtendNamesetArray(set, copy);
    else
        extendNamesetArray(set, copy);
    return copy;
}

void printNameset(const char *indent, nameset *set, FILE *stream, int showNull) {
    showNull = showNull == 1;
    if (indent == NULL) indent = "";
    if (set == NULL) {
        recordPrintNull(indent, stream, showNull);
        return;
    }
    char *inner = concat(indent, " ");
    fprintf(stream, "%s{\n", indent);
    recordArrayPrint(inner, set->array, set->size, stream, showNull, "text array",
                     [&](int i, char *text) {
                         if (text != NULL)
                             fprintf(stream, "%stext array[%d] : %s\n", inner, i, text);
                         else if (showNull)
                             fprintf(stream, "%stext array[%d] : NULL\n", inner, i);
                     });
    fprintf(stream, "%s}\n", indent);
    free(inner);
}
