/* The operations shared by the record types (nameset, ZubStack, dirnode), written once.
 * Each record keeps one array field and its count `size`; RecordArray is instantiated per type
 * with the array field and the names its allocation failures are reported under, and the
 * per-type functions are one-line calls into it. What differs by type (what cleanup frees,
 * what a deep copy copies, the dump's other fields) comes in as arguments. Internal to the
 * record modules: other code uses the per-type functions. */
#ifndef ZUB_RECORDARRAY_H
#define ZUB_RECORDARRAY_H

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>

#include "core/alloc.h"
#include "records/Text.h"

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

/* For the records whose elements are strings (nameset, ZubStack). */
inline void recordFreeText(char *text) { free(text); }

/* One element line of a string array's dump: the text, or NULL with showNull only. */
inline void recordPrintText(const char *inner, const char *label, int i, const char *text,
                            FILE *stream, int showNull) {
    if (text != NULL)
        fprintf(stream, "%s%s[%d] : %s\n", inner, label, i, text);
    else if (showNull)
        fprintf(stream, "%s%s[%d] : NULL\n", inner, label, i);
}

/* Every operation given a NULL record does nothing and returns NULL, 0 or T(). */
template <typename Record, typename T, T *Record::*Slots, const RecordArrayNames &Names>
struct RecordArray {
    /* A new record with an empty array; the caller sets the other fields. */
    static Record *make(const char *failure) {
        Record *record = (Record *)xmalloc(sizeof(Record), failure);
        record->*Slots = NULL;
        record->size = 0;
        return record;
    }

    /* Frees drop(element) for every element when cleanup is 1, then the array and the record. */
    template <typename Drop>
    static void release(Record *record, int cleanup, Drop drop) {
        if (record == NULL) return;
        if (cleanup == 1)
            for (int i = 0; i < record->size; i++) drop((record->*Slots)[i]);
        free(record->*Slots);
        free(record);
    }

    static T *array(Record *record) { return record ? record->*Slots : NULL; }
    static int has(Record *record) { return record && record->size > 0; }
    static int size(Record *record) { return record ? record->size : 0; }
    static int isEmpty(Record *record) { return record == NULL || record->size <= 0; }

    /* The element itself, not a copy; T() out of range. */
    static T elementAt(int index, Record *record) {
        if (record == NULL || index < 0 || index >= record->size) return T();
        return (record->*Slots)[index];
    }

    /* Resizes the array to n slots; new slots hold T() (NULL or 0). Strings or children in
     * dropped slots are not freed. */
    static void setSize(Record *record, int n) {
        if (record == NULL) return;
        T **slots = &(record->*Slots);
        int *size = &record->size;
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
        if (*size <= 0)
            *slots = (T *)xmalloc(want * sizeof(T), Names.setSize);
        else if (want != recordArrayCapacity(*size))
            *slots = (T *)xrealloc(*slots, want * sizeof(T), Names.setSize);
        for (int i = *size < 0 ? 0 : *size; i < n; i++) (*slots)[i] = T();
        *size = n;
    }

    /* Stores value at position, growing the array to position + 1 slots when needed. The
     * previous element there is not freed. A negative position is ignored. The element
     * operations below still report a missing array: not a failed allocation (setSize cannot
     * return without one) but a record whose count was set by hand without its slots. */
    static void put(T value, int position, Record *record) {
        if (record == NULL || position < 0) return;
        if (position >= record->size) {
            if (position == INT_MAX) malloc_error(Names.put);
            setSize(record, position + 1);
        }
        if (record->*Slots == NULL) malloc_error(Names.put);
        (record->*Slots)[position] = value;
    }

    static void add(T value, Record *record) {
        if (record == NULL) return;
        if (record->size == INT_MAX) malloc_error(Names.add);
        setSize(record, record->size + 1);
        if (record->*Slots == NULL) malloc_error(Names.add);
        (record->*Slots)[record->size - 1] = value;
    }

    /* Appends copy(element) for every element of source, in order. The count is taken first,
     * so a record extended with itself doubles once instead of growing forever. */
    template <typename Copy>
    static void extend(Record *source, Record *destination, Copy copy) {
        if (source == NULL || destination == NULL) return;
        int n = source->size;
        for (int i = 0; i < n; i++) add(copy((source->*Slots)[i]), destination);
    }

    static T same(T element) { return element; }

    /* Appends the same elements: both records then refer to them. */
    static void extend(Record *source, Record *destination) { extend(source, destination, same); }

    /* Drops slot index, moving later slots down; with cleanup 1 drop(element) frees it first.
     * Nothing happens out of range. */
    template <typename Drop>
    static void remove(int index, Record *record, int cleanup, Drop drop) {
        if (record == NULL || index < 0 || index >= record->size) return;
        if (cleanup == 1) drop((record->*Slots)[index]);
        T *slots = record->*Slots;
        if (slots == NULL) malloc_error(Names.put);
        for (int i = index; i < record->size - 1; i++) slots[i] = slots[i + 1];
        setSize(record, record->size - 1);
    }

    /* Inserts value at position, moving the later slots up; past the end it grows the array to
     * position + 1 slots as put does. A negative position is ignored. */
    static void insert(T value, int position, Record *record) {
        if (record == NULL || position < 0) return;
        if (position >= record->size) {
            put(value, position, record);
            return;
        }
        if (record->size == INT_MAX) malloc_error(Names.put);
        setSize(record, record->size + 1);
        T *slots = record->*Slots;
        if (slots == NULL) malloc_error(Names.put);
        for (int i = record->size - 1; i > position; i--) slots[i] = slots[i - 1];
        slots[position] = value;
    }

    /* A new record with every field of record and its own array: deepCopy(element) of each
     * element when deep is 1, the same elements otherwise. NULL for NULL. */
    template <typename DeepCopy>
    static Record *copy(Record *record, int deep, DeepCopy deepCopy, const char *failure) {
        if (record == NULL) return NULL;
        Record *copy = make(failure);
        *copy = *record;
        copy->*Slots = NULL;
        copy->size = 0;
        if (deep == 1)
            extend(record, copy, deepCopy);
        else
            extend(record, copy);
        return copy;
    }

    /* The debug dump: braces around NULL for an absent record (with showNull only); else
     * braces around the record's other fields, written by fields(inner, showNull), and the
     * array part: a NULL line for an absent array (with showNull only), else the size and
     * each element through printElement(inner, i, element, showNull), which decides itself
     * what an empty element writes. showNull counts only when it is exactly 1. */
    template <typename Fields, typename PrintElement>
    static void print(const char *indent, Record *record, FILE *stream, int showNull,
                      const char *label, Fields fields, PrintElement printElement) {
        showNull = showNull == 1;
        if (indent == NULL) indent = "";
        if (record == NULL) {
            if (!showNull) return;
            fprintf(stream, "%s{\n", indent);
            fprintf(stream, "%s NULL\n", indent);
            fprintf(stream, "%s}\n", indent);
            return;
        }
        char *inner = concat(indent, " ");
        fprintf(stream, "%s{\n", indent);
        fields(inner, showNull);
        T *slots = record->*Slots;
        if (slots == NULL) {
            if (showNull) fprintf(stream, "%s%s : NULL\n", inner, label);
        } else if (record->size > 0 || showNull) {
            fprintf(stream, "%sint size : %d\n", inner, record->size);
            for (int i = 0; i < record->size; i++) printElement(inner, i, slots[i], showNull);
        }
        fprintf(stream, "%s}\n", indent);
        free(inner);
    }
};

#endif
