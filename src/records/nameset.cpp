/* nameset: the program's list type, an exact-size array of strings with its count. Whether
 * the strings are owned is the caller's convention; the program stores textNew copies and
 * releases its lists with cleanup 1. */
#include "nameset.h"

#include "Text.h"
#include "recordarray.h"

static const RecordArrayNames namesetNames = {"setSizeOfNamesetArray(n, size)",
                                              "putElementAtNamesetArray(t, position, set)",
                                              "addToNamesetArray()"};
typedef RecordArray<nameset, char *, &nameset::array, namesetNames> Array;

nameset *namesetNew(void) { return Array::make("namesetNew()"); }

void freeNameset(nameset *set, int cleanup) { Array::release(set, cleanup, recordFreeText); }

char **namesetGetArray(nameset *set) { return Array::array(set); }

int namesetHasArray(nameset *set) { return Array::has(set); }

int getSizeOfNamesetArray(nameset *set) { return Array::size(set); }

int isEmptyNamesetArray(nameset *set) { return Array::isEmpty(set); }

char *elementAtNamesetArray(int index, nameset *set) { return Array::elementAt(index, set); }

void setSizeOfNamesetArray(nameset *set, int n) { Array::setSize(set, n); }

void putElementAtNamesetArray(char *text, int position, nameset *set) {
    Array::put(text, position, set);
}

void addToNamesetArray(char *text, nameset *set) { Array::add(text, set); }

void extendNamesetArray(nameset *source, nameset *destination) {
    Array::extend(source, destination);
}

void deepExtendNamesetArray(nameset *source, nameset *destination) {
    Array::extend(source, destination, textNew);
}

void removeElementAtNamesetArray(int index, nameset *set, int cleanup) {
    Array::remove(index, set, cleanup, recordFreeText);
}

void insertElementAtNamesetArray(char *text, int position, nameset *set) {
    Array::insert(text, position, set);
}

nameset *copyNameset(nameset *set, int deep) {
    return Array::copy(set, deep, textNew, "copyNameset()");
}

void printNameset(const char *indent, nameset *set, FILE *stream, int showNull) {
    Array::print(
        indent, set, stream, showNull, "text array", [](const char *, int) {},
        [&](const char *inner, int i, char *text, int show) {
            recordPrintText(inner, "text array", i, text, stream, show);
        });
}
