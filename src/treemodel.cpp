/* The browser's in-memory directory tree: construction from path lists, the line layout,
 * full paths and the line queries. Every walk that the screen repeats per key is kept local
 * (binary search by line over a children array, last-child steps) so that a tree of a whole
 * disk answers at once. */
#include "treemodel.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "Error.h"
#include "Text.h"
#include "listorder.h"
#include "textwidth.h"
#include "treereader.h"
#include "wfixpath.h"
#include "zubdir.h"

#define FULLPATH_SIZE 1025

static int layoutChildren(dirnode *node, int line);
static dirnode *findChildWhileBuilding(const char *name, dirnode *node);
static char *nextComponent(char **cursor);
static size_t childHash(const dirnode *parent, const char *name);
static void indexInsert(dirnode *child);
static void indexGrow(void);

/* While a list is being built, the children of wide directories are also kept in a hash
 * table, so that a name that is new to a directory of many thousand children is known to be
 * new without comparing it with every sibling. Narrow directories keep the plain scan. */
#define WIDE_DIRECTORY 32
static dirnode **buildIndex;
static size_t buildIndexSize; /* slots, a power of two; 0 when no build is running */
static size_t buildIndexUsed;

dirnode *createRootNode(void) {
    dirnode *root = dirnodeNew(NULL, NULL, NULL);
    dirnodeSetName(textNew("/"), root);
    return root;
}

void buildTreeFromNameset(nameset *list, dirnode *root) {
    if (!list || !root) return;
    sort_list(list);
    buildIndexSize = 1024;
    buildIndexUsed = 0;
    buildIndex = (dirnode **)calloc(buildIndexSize, sizeof *buildIndex);
    if (!buildIndex) malloc_error("buildTreeFromNameset()");
    /* Each entry is released once added (its slot left empty), so that the list and the
     * tree of a whole disk are not both held at their full size. */
    for (int i = 0; i < list->size; i++) {
        addPath(list->array[i], root);
        free(list->array[i]);
        list->array[i] = NULL;
    }
    free(buildIndex);
    buildIndex = NULL;
    buildIndexSize = 0;
}

static size_t childHash(const dirnode *parent, const char *name) {
    uint64_t h = 1469598103934665603ull ^ (uint64_t)(uintptr_t)parent;
    for (const unsigned char *c = (const unsigned char *)name; *c; c++)
        h = (h ^ *c) * 1099511628211ull;
    return (size_t)(h ^ (h >> 29));
}

static void indexInsert(dirnode *child) {
    if ((buildIndexUsed + 1) * 2 > buildIndexSize) indexGrow();
    size_t mask = buildIndexSize - 1;
    size_t i = childHash(child->parent, child->name) & mask;
    while (buildIndex[i]) i = (i + 1) & mask;
    buildIndex[i] = child;
    buildIndexUsed++;
}

static void indexGrow(void) {
    dirnode **old = buildIndex;
    size_t oldSize = buildIndexSize;
    buildIndexSize *= 2;
    buildIndex = (dirnode **)calloc(buildIndexSize, sizeof *buildIndex);
    if (!buildIndex) malloc_error("buildTreeFromNameset()");
    size_t mask = buildIndexSize - 1;
    for (size_t k = 0; k < oldSize; k++) {
        if (!old[k]) continue;
        size_t i = childHash(old[k]->parent, old[k]->name) & mask;
        while (buildIndex[i]) i = (i + 1) & mask;
        buildIndex[i] = old[k];
    }
    free(old);
}

void buildTreeFromFile(const char *fileName, dirnode *root) {
    nameset *list = namesetNew();
    read_treefile(fileName, list, 0);
    if (root) {
        buildTreeFromNameset(list, root);
    }
    freeNameset(list, 1);
}

/* Splits off the next non-empty '/'-separated component, in place; NULL at the end. */
static char *nextComponent(char **cursor) {
    char *s = *cursor;
    while (*s == '/') s++;
    if (!*s) {
        *cursor = s;
        return NULL;
    }
    char *start = s;
    while (*s && *s != '/') s++;
    if (*s) *s++ = '\0';
    *cursor = s;
    return start;
}

/* The list is sorted, so the child looked for is nearly always the one added last; else the
 * build index answers for wide directories. Names of siblings are unique, so the answer is
 * the one of the plain scan. */
static dirnode *findChildWhileBuilding(const char *name, dirnode *node) {
    if (node->fold || node->size <= 0) return NULL;
    dirnode *last = node->subdirs[node->size - 1];
    if (eqTextDirnode(name, last)) return last;
    if (!buildIndexSize || node->size <= WIDE_DIRECTORY) {
        int index = inDirnode(name, node);
        return index >= 0 ? node->subdirs[index] : NULL;
    }
    size_t mask = buildIndexSize - 1;
    for (size_t i = childHash(node, name) & mask; buildIndex[i]; i = (i + 1) & mask) {
        dirnode *c = buildIndex[i];
        if (c->parent == node && eqTextDirnode(name, c)) return c;
    }
    return NULL;
}

void addPath(char *path, dirnode *node) {
    if (!path || !node) return;
    dirnode *current = node;
    char *cursor = path;
    char *component;
    while ((component = nextComponent(&cursor)) != NULL) {
        dirnode *found = findChildWhileBuilding(component, current);
        if (found) {
            current = found;
            continue;
        }
        dirnode *child = dirnodeNew(current, NULL, NULL);
        dirnodeSetName(textNew(component), child);
        if (current->size > 0) {
            dirnode *last = current->subdirs[current->size - 1];
            last->down = child;
            child->up = last;
        }
        addToDirnode(child, current);
        if (buildIndexSize && current->size == WIDE_DIRECTORY + 1)
            for (int i = 0; i < current->size; i++) indexInsert(current->subdirs[i]);
        else if (buildIndexSize && current->size > WIDE_DIRECTORY + 1)
            indexInsert(child);
        current = child;
    }
}

int eqTextDirnode(const char *text, dirnode *node) {
    if (!node) return 0;
    return eqText(text, node->name);
}

int inDirnode(const char *name, dirnode *node) {
    if (!node || node->size <= 0 || node->fold) return -1;
    for (int i = 0; i < node->size; i++)
        if (eqTextDirnode(name, node->subdirs[i])) return i;
    return -1;
}

/* Lays out the children of node below line (node's own line) and returns the last line that
 * node's subtree uses. */
static int layoutChildren(dirnode *node, int line) {
    if (node->fold || node->size <= 0) return line;
    int x = node->x + str_columns(node->name ? node->name : "") + 5;
    for (int i = 0; i < node->size; i++) {
        dirnode *child = node->subdirs[i];
        child->x = x;
        child->y = line;
        line = layoutChildren(child, line) + 1;
    }
    return line - 1;
}

void setXYTree(dirnode *node) {
    if (!node) return;
    layoutChildren(node, node->y);
}

char *getNodeFullPath(dirnode *node) {
    static char *buffers[2];
    static int which;
    which = 1 - which;
    if (!buffers[which]) buffers[which] = textNewSize(FULLPATH_SIZE);
    char *result = buffers[which];
    if (!node || !node->parent) {
        strcpy(result, "/");
        return result;
    }
    /* Measure first, then fill each component at its place; bytes that would land past the
     * buffer are dropped, so an over-long path is cut at its end. */
    size_t total = 0;
    for (dirnode *n = node; n->parent; n = n->parent) total += 1 + strlen(n->name);
    size_t end = total;
    for (dirnode *n = node; n->parent; n = n->parent) {
        size_t len = strlen(n->name);
        size_t pos = end - len - 1;
        for (size_t i = 0; i <= len; i++) {
            size_t at = pos + i;
            if (at < FULLPATH_SIZE - 1) result[at] = i == 0 ? '/' : n->name[i - 1];
        }
        end = pos;
    }
    result[total < FULLPATH_SIZE - 1 ? total : FULLPATH_SIZE - 1] = '\0';
    return result;
}

dirnode *searchNodeForDir(char *path, dirnode *node, int start) {
    if (!node) return NULL;
    dirnode *current = start ? node : endOfRecursionOfDirnodeParent(node);
    if (!path) return current;
    char *cursor = path;
    char *component;
    while ((component = nextComponent(&cursor)) != NULL) {
        int index = inDirnode(component, current);
        if (index < 0) break;
        current = current->subdirs[index];
    }
    return current;
}

dirnode *locatePathOrSo(char *path, dirnode *node) { return searchNodeForDir(path, node, 0); }

void getCurPath(char *buffer, int size, int *homeFromEnv) {
    if (!buffer || size <= 0) return;
    if (!zub_getcwd(buffer, size)) {
        buffer[0] = '\0';
        return;
    }
    zub_fixpath(buffer, size);
    if (homeFromEnv && *homeFromEnv == 0) {
        char *slash = strchr(buffer, '/');
        if (slash && slash != buffer) memmove(buffer, slash, strlen(slash) + 1);
    }
}

dirnode *getAnyNodeInLevel(dirnode *node, int line) {
    if (!node || line < 0) return NULL;
    dirnode *current = endOfRecursionOfDirnodeParent(node);
    /* The top node has no siblings; below it, the children of a node lie on increasing
     * lines, so the child whose range holds the line is found by bisection. */
    for (;;) {
        if (current->y == line) return current;
        if (current->fold || current->size <= 0 || line < current->y) return NULL;
        int lo = 0, hi = current->size - 1;
        while (lo < hi) {
            int mid = lo + (hi - lo + 1) / 2;
            if (current->subdirs[mid]->y <= line)
                lo = mid;
            else
                hi = mid - 1;
        }
        current = current->subdirs[lo];
    }
}

dirnode *getFirstNodeInLevel(dirnode *node, int line) { return getAnyNodeInLevel(node, line); }

dirnode *getLastNodeInSameLevel(dirnode *node) {
    if (!node) return NULL;
    while (!node->fold && node->size > 0) node = node->subdirs[0];
    return node;
}

dirnode *getLastNodeInLevel(dirnode *node, int line) {
    return getLastNodeInSameLevel(getAnyNodeInLevel(node, line));
}

dirnode *getLastInSubtree(dirnode *node) {
    if (!node) return NULL;
    while (!node->fold && node->size > 0) node = node->subdirs[node->size - 1];
    return node;
}

dirnode *getLastDescendant(dirnode *node) {
    if (!node) return NULL;
    return getLastInSubtree(endOfRecursionOfDirnodeDown(endOfRecursionOfDirnodeParent(node)));
}

int getNodeDepth(dirnode *node) {
    int depth = 0;
    if (!node) return 0;
    while (node->parent) {
        node = node->parent;
        depth++;
    }
    return depth;
}
