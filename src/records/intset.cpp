/* intset: the integer twin of nameset, an exact-size array of ints with its count. */
#include "records/intset.h"

#include "records/recordarray.h"

// Ties the shared RecordArray template to an array of plain ints, so each operation forwards to
// the same code that serves the string and node records. Since an int owns no memory, releasing
// and removing pass cleanup 0 with a callback that does nothing, and copying has no deep form.
static const RecordArrayNames intsetNames = {
    "setSizeOfIntset(i, size)", "putElementAtIntset(i, position, set)", "addToIntset()"};
typedef RecordArray<intset, int, &intset::array, intsetNames> Array;

static void keepValue(int) {}

intset *intsetNew(void) { return Array::make("intsetNew()"); }

void freeIntset(intset *set) { Array::release(set, 0, keepValue); }

int *intsetGetArray(intset *set) { return Array::array(set); }

int intsetHasArray(intset *set) { return Array::has(set); }

int getSizeOfIntset(intset *set) { return Array::size(set); }

int isEmptyIntset(intset *set) { return Array::isEmpty(set); }

// A stored 0 looks the same as a bad index, so compare index with getSizeOfIntset where that
// matters.
int elementAtIntset(int index, intset *set) { return Array::elementAt(index, set); }

void setSizeOfIntset(intset *set, int n) { Array::setSize(set, n); }

void putElementAtIntset(int value, int position, intset *set) { Array::put(value, position, set); }

void addToIntset(int value, intset *set) { Array::add(value, set); }

void extendIntset(intset *source, intset *destination) { Array::extend(source, destination); }

void removeElementAtIntset(int index, intset *set) { Array::remove(index, set, 0, keepValue); }

void insertElementAtIntset(int value, int position, intset *set) {
    Array::insert(value, position, set);
}

// Array::same stands where the other records pass a duplicating function.
intset *copyIntset(intset *set) { return Array::copy(set, 0, Array::same, "copyIntset()"); }

void printIntset(const char *indent, intset *set, FILE *stream, int showNull) {
    // The first callback is empty because the record has no fields besides its array and count.
    Array::print(
        indent, set, stream, showNull, "int array", [](const char *, int) {},
        [&](const char *inner, int i, int value, int) {
            fprintf(stream, "%sint array[%d] : %d\n", inner, i, value);
        });
}
