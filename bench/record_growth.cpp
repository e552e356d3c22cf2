/* Appending many elements to one record array while other allocations interleave: the
 * library's records against a plain one-realloc-per-append array of the same shape.
 * Built by CMake with ZUB_BENCH; run with bench/record_growth.sh. */
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include "records/Text.h"
#include "records/dirnode.h"
#include "records/nameset.h"

static double seconds(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

/* One realloc to the exact new count per append. */
static void exactStrings(int n) {
    char **array = NULL;
    for (int i = 0; i < n; i++) {
        array = (char **)realloc(array, (size_t)(i + 1) * sizeof(char *));
        array[i] = textNew("/some/directory/of/a/tree/file");
    }
    for (int i = 0; i < n; i++) free(array[i]);
    free(array);
}

static void exactNodes(int n) {
    dirnode *parent = dirnodeNew(NULL, NULL, NULL);
    dirnode **array = NULL;
    for (int i = 0; i < n; i++) {
        array = (dirnode **)realloc(array, (size_t)(i + 1) * sizeof(dirnode *));
        array[i] = dirnodeNew(parent, NULL, NULL);
        dirnodeSetName(textNew("child"), array[i]);
    }
    for (int i = 0; i < n; i++) freeDirnode(array[i], 1);
    free(array);
    freeDirnode(parent, 1);
}

/* Many small arrays growing side by side, as the children of the nodes of one level. */
static void exactSideBySide(int n) {
    int lists = 1000, each = n / lists;
    char ***arrays = (char ***)calloc(lists, sizeof(char **));
    for (int i = 0; i < each; i++)
        for (int l = 0; l < lists; l++) {
            arrays[l] = (char **)realloc(arrays[l], (size_t)(i + 1) * sizeof(char *));
            arrays[l][i] = textNew("name");
        }
    for (int l = 0; l < lists; l++) {
        for (int i = 0; i < each; i++) free(arrays[l][i]);
        free(arrays[l]);
    }
    free(arrays);
}

static void recordSideBySide(int n) {
    int lists = 1000, each = n / lists;
    nameset **sets = (nameset **)calloc(lists, sizeof(nameset *));
    for (int l = 0; l < lists; l++) sets[l] = namesetNew();
    for (int i = 0; i < each; i++)
        for (int l = 0; l < lists; l++) addToNamesetArray(textNew("name"), sets[l]);
    for (int l = 0; l < lists; l++) freeNameset(sets[l], 1);
    free(sets);
}

/* Two long lists growing alternately, as a tree being built from a list read just before. */
static void exactTwo(int n) {
    char **a = NULL, **b = NULL;
    for (int i = 0; i < n / 2; i++) {
        a = (char **)realloc(a, (size_t)(i + 1) * sizeof(char *));
        a[i] = textNew("/some/directory");
        b = (char **)realloc(b, (size_t)(i + 1) * sizeof(char *));
        b[i] = textNew("/some/other/directory");
    }
    for (int i = 0; i < n / 2; i++) {
        free(a[i]);
        free(b[i]);
    }
    free(a);
    free(b);
}

static void recordTwo(int n) {
    nameset *a = namesetNew(), *b = namesetNew();
    for (int i = 0; i < n / 2; i++) {
        addToNamesetArray(textNew("/some/directory"), a);
        addToNamesetArray(textNew("/some/other/directory"), b);
    }
    freeNameset(a, 1);
    freeNameset(b, 1);
}

static void recordStrings(int n) {
    nameset *set = namesetNew();
    for (int i = 0; i < n; i++) addToNamesetArray(textNew("/some/directory/of/a/tree/file"), set);
    freeNameset(set, 1);
}

/* A directory of n children, each with three children of its own, built in sorted order: the
 * big array grows while the grandchildren's small arrays are allocated between appends. */
static void exactAppend(dirnode *child, dirnode *node) {
    node->subdirs =
        (dirnode **)realloc(node->subdirs, (size_t)(node->size + 1) * sizeof(dirnode *));
    node->subdirs[node->size++] = child;
}

static void exactTree(int n) {
    dirnode *root = dirnodeNew(NULL, NULL, NULL);
    for (int i = 0; i < n; i++) {
        dirnode *child = dirnodeNew(root, NULL, NULL);
        dirnodeSetName(textNew("child"), child);
        exactAppend(child, root);
        for (int j = 0; j < 3; j++) {
            dirnode *grandchild = dirnodeNew(child, NULL, NULL);
            dirnodeSetName(textNew("grandchild"), grandchild);
            exactAppend(grandchild, child);
        }
    }
    for (int i = 0; i < root->size; i++) {
        for (int j = 0; j < root->subdirs[i]->size; j++)
            freeDirnode(root->subdirs[i]->subdirs[j], 1);
        free(root->subdirs[i]->subdirs);
        free(root->subdirs[i]->name);
        free(root->subdirs[i]);
    }
    free(root->subdirs);
    free(root);
}

static void recordTree(int n) {
    dirnode *root = dirnodeNew(NULL, NULL, NULL);
    for (int i = 0; i < n; i++) {
        dirnode *child = dirnodeNew(root, NULL, NULL);
        dirnodeSetName(textNew("child"), child);
        addToDirnode(child, root);
        for (int j = 0; j < 3; j++) {
            dirnode *grandchild = dirnodeNew(child, NULL, NULL);
            dirnodeSetName(textNew("grandchild"), grandchild);
            addToDirnode(grandchild, child);
        }
    }
    freeDirnode(root, 1);
}

static void recordNodes(int n) {
    dirnode *parent = dirnodeNew(NULL, NULL, NULL);
    for (int i = 0; i < n; i++) {
        dirnode *child = dirnodeNew(parent, NULL, NULL);
        dirnodeSetName(textNew("child"), child);
        addToDirnode(child, parent);
    }
    freeDirnode(parent, 1);
}

static void run(const char *what, void (*f)(int), int n) {
    double start = seconds();
    f(n);
    printf("%-40s %8d  %8.3f s\n", what, n, seconds() - start);
}

static void runAll(int strings, int nodes) {
    run("nameset, exact realloc per append", exactStrings, strings);
    run("nameset, addToNamesetArray", recordStrings, strings);
    run("1000 arrays side by side, exact", exactSideBySide, strings);
    run("1000 namesets side by side", recordSideBySide, strings);
    run("two arrays alternately, exact", exactTwo, strings);
    run("two namesets alternately", recordTwo, strings);
    run("dirnode, exact realloc per append", exactNodes, nodes);
    run("dirnode, addToDirnode", recordNodes, nodes);
    run("dirnode with grandchildren, exact", exactTree, nodes);
    run("dirnode with grandchildren, addToDirnode", recordTree, nodes);
}

int main(int argc, char **argv) {
    int strings = argc > 1 ? atoi(argv[1]) : 1000000;
    int nodes = argc > 2 ? atoi(argv[2]) : 100000;
    runAll(strings, nodes);
    /* Freeing a large mapped block raises the allocator's mapping threshold, as releasing a
     * tree file's list does; later large arrays then live in the heap and move on growth. */
    free(malloc(16 << 20));
    printf("after freeing a 16 MiB block:\n");
    runAll(strings, nodes);
    return 0;
}
