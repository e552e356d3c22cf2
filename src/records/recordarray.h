/* The array operations shared by the record types (nameset, intset, ZubStack, dirnode).
 * Each record keeps one array field and its count; the per-type functions pass both here
 * together with the names their allocation failures are reported under. Internal to the
 * record modules: other code uses the per-type functions. */
#ifndef ZUB_RECORDARRAY_H
#define ZUB_RECORDARRAY_H

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>

#include "Error.h"

/* The names a record's array operations report to malloc_error. */
struct RecordArrayNames {
    const char *setSize; /* resizing */
    const char *put;     /* stores after a resize: put, and the moves of remove and insert */
    const char *add;     /* appends: add, extend, deep extend, copy */
};

/* Slots actually allocated for a count: the count rounded up to a power of two. The count
 * stays exact to the caller (and new slots are cleared up to it), but appending one element
 * at a time only reallocates when the count passes a power of two. A realloc per append
 * copies the whole array whenever other allocations keep it from growing in place, which
 * turns quadratic when many arrays grow side by side (the children of a level of the tree).
 * The capacity is derived from the count alone, so an array must only ever be allocated
 * and resized through these operations. */
inline size_t recordArrayCapacity(int count) {
    size_t cap = 1;
    while (cap < (size_t)count) cap <<= 1;
    return cap;
}

/* Resizes the array to n slots; new slots hold T() (NULL or 0). Strings or children in
 * dropped slots are not freed. */
template <typename T>
void recordArraySetSize(T **slots, int *size, int n, const RecordArrayNames &names) {
    if (n <= 0) {
        if (*size > 0) {
            free(*slots);
            *slots = NULL;
            *size = 0;
        }
        return;
    }
    if (n == *size) return;
    size_t want = recordArrayCapacity(n);
    if (*size <= 0) {
        *slots = (T *)malloc(want * sizeof(T));
    } else if (want != recordArrayCapacity(*size)) {
        T *grown = (T *)realloc(*slots, want * sizeof(T));
        if (grown == NULL) free(*slots);
        *slots = grown;
    }
    if (*slots == NULL) {
        *size = 0;
        malloc_error(names.setSize);
    }
    for (int i = *size < 0 ? 0 : *size; i < n; i++) (*slots)[i] = T();
    *size = n;
}

/* Stores value at position, growing the array to position + 1 slots when needed. The
 * previous element there is not freed. A negative position is ignored. */
template <typename T>
void recordArrayPut(T **slots, int *size, T value, int position, const RecordArrayNames &names) {
    if (position < 0) return;
    if (position >= *size) {
        if (position == INT_MAX) malloc_error(names.put);
        recordArraySetSize(slots, size, position + 1, names);
    }
    if (*slots == NULL) malloc_error(names.put);
    (*slots)[position] = value;
}

template <typename T>
void recordArrayAdd(T **slots, int *size, T value, const RecordArrayNames &names) {
    if (*size == INT_MAX) malloc_error(names.add);
    recordArraySetSize(slots, size, *size + 1, names);
    if (*slots == NULL) malloc_error(names.add);
    (*slots)[*size - 1] = value;
}

/* Appends copy(element) for every element of the source array, in order. The count is taken
 * first, so a record extended with itself doubles once instead of growing forever. */
template <typename T, typename Copy>
void recordArrayExtend(T **source, const int *sourceSize, T **destination, int *destinationSize,
                       Copy copy, const RecordArrayNames &names) {
    int n = *sourceSize;
    for (int i = 0; i < n; i++)
        recordArrayAdd(destination, destinationSize, copy((*source)[i]), names);
}

/* Drops slot index (the caller has freed its element if it owns it), moving later slots down. */
template <typename T>
void recordArrayRemove(T **slots, int *size, int index, const RecordArrayNames &names) {
    if (index < 0 || index >= *size) return;
    if (*slots == NULL) malloc_error(names.put);
    for (int i = index; i < *size - 1; i++) (*slots)[i] = (*slots)[i + 1];
    recordArraySetSize(slots, size, *size - 1, names);
}

/* Inserts value at position, moving the later slots up; past the end it grows the array to
 * position + 1 slots as put does. A negative position is ignored. */
template <typename T>
void recordArrayInsert(T **slots, int *size, T value, int position, const RecordArrayNames &names) {
    if (position < 0) return;
    if (position >= *size) {
        recordArrayPut(slots, size, value, position, names);
        return;
    }
    if (*size == INT_MAX) malloc_error(names.put);
    recordArraySetSize(slots, size, *size + 1, names);
    if (*slots == NULL) malloc_error(names.put);
    for (int i = *size - 1; i > position; i--) (*slots)[i] = (*slots)[i - 1];
    (*slots)[position] = value;
}

/* The dump of an absent record: braces around NULL, only when showNull is set. */
inline void recordPrintNull(const char *indent, FILE *stream, int showNull) {
    if (!showNull) return;
    fprintf(stream, "%s{\n", indent);
    fprintf(stream, "%s NULL\n", indent);
    fprintf(stream, "%s}\n", indent);
}

/* The array part of a record dump, at the inner indent: a NULL line for an absent array
 * (with showNull only), else the size and each element through printElement(i, element),
 * which decides itself what an empty element writes. */
template <typename T, typename PrintElement>
void recordArrayPrint(const char *inner, T *slots, int size, FILE *stream, int showNull,
                      const char *label, PrintElement printElement) {
    if (slots == NULL) {
        if (showNull) fprintf(stream, "%s%s : NULL\n", inner, label);
        return;
    }
    if (size <= 0 && !showNull) return;
    fprintf(stream, "%sint size : %d\n", inner, size);
    for (int i = 0; i < size; i++) printElement(i, slots[i]);
}

#endif
