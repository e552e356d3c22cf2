/* ZubStack: the directory-stack record, the ring positions and an array of owned paths. The
 * array operations are those of nameset, on the dir field. */
#include "records/ZubStack.h"

#include <stdlib.h>

#include "records/Text.h"
#include "records/recordarray.h"

// Ties the shared RecordArray template to the dir field, so the slot operations below only forward
// to it, while the ring positions are plain fields with their own accessors. The two sides are not
// kept in step here: changing the slots leaves maxsize, lastadded and current alone, and setting a
// position does not check that the slot exists. Callers have to update both.
static const RecordArrayNames ZubStackNames = {"setSizeOfZubStackDir(w, size)",
                                               "putElementAtZubStackDir(t, position, set)",
                                               "addToZubStackDir()"};
typedef RecordArray<ZubStack, char *, &ZubStack::dir, ZubStackNames> Array;

ZubStack *ZubStackNew(int maxsize) {
    ZubStack *stack = Array::make("ZubStackNew()");
    stack->maxsize = maxsize;
    stack->lastadded = 0;
    stack->current = 0;
    stack->added = NULL;
    stack->fileSeen = NULL;
    return stack;
}

void freeZubStack(ZubStack *stack, int cleanup) {
    if (stack) {
        // These two belong to the record whatever cleanup says, which governs only the paths; they
        // go first because they are reached through the record that release gives up.
        free(stack->added);
        free(stack->fileSeen);
    }
    Array::release(stack, cleanup, recordFreeText);
}

// A NULL stack reads as capacity 0, the same as one that is switched off.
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

char **ZubStackGetDir(ZubStack *stack) { return Array::array(stack); }

int ZubStackHasDir(ZubStack *stack) { return Array::has(stack); }

int getSizeOfZubStackDir(ZubStack *stack) { return Array::size(stack); }

int isEmptyZubStackDir(ZubStack *stack) { return Array::isEmpty(stack); }

char *elementAtZubStackDir(int index, ZubStack *stack) { return Array::elementAt(index, stack); }

void setSizeOfZubStackDir(ZubStack *stack, int n) { Array::setSize(stack, n); }

void putElementAtZubStackDir(char *text, int position, ZubStack *stack) {
    Array::put(text, position, stack);
}

void addToZubStackDir(char *text, ZubStack *stack) { Array::add(text, stack); }

// No copy function is passed, so both stacks end up with the same path pointers and only one of
// them may free them.
void extendZubStackDir(ZubStack *source, ZubStack *destination) {
    Array::extend(source, destination);
}

void deepExtendZubStackDir(ZubStack *source, ZubStack *destination) {
    // textNew duplicates each path, so either stack can later be freed with cleanup 1 on its own.
    Array::extend(source, destination, textNew);
}

// A caller that removes a slot at or before lastadded or current must correct those positions
// itself.
void removeElementAtZubStackDir(int index, ZubStack *stack, int cleanup) {
    Array::remove(index, stack, cleanup, recordFreeText);
}

void insertElementAtZubStackDir(char *text, int position, ZubStack *stack) {
    Array::insert(text, position, stack);
}

ZubStack *copyZubStack(ZubStack *stack, int deep) {
    ZubStack *copy = Array::copy(stack, deep, textNew, "copyZubStack()");
    if (copy) {
        // Both pointers stay with the source; if the copy kept them too, freeing the two records
        // would free each block twice.
        copy->added = NULL;
        copy->fileSeen = NULL;
    }
    return copy;
}

void printZubStack(const char *indent, ZubStack *stack, FILE *stream, int showNull) {
    // The first callback writes the ring positions, the second one path slot.
    Array::print(
        indent, stack, stream, showNull, "text dir",
        [&](const char *inner, int) {
            fprintf(stream, "%sint maxsize : %d\n", inner, stack->maxsize);
            fprintf(stream, "%sint lastadded : %d\n", inner, stack->lastadded);
            fprintf(stream, "%sint current : %d\n", inner, stack->current);
        },
        [&](const char *inner, int i, char *text, int show) {
            recordPrintText(inner, "text dir", i, text, stream, show);
        });
}
