/* The browser's in-memory directory tree: construction from path lists, the line layout,
 * full paths and the line queries. Every walk that the screen repeats per key is kept local
 * (binary search by line over a children array, last-child steps) so that a tree of a whole
 * disk answers at once. */
#include "tree/treemodel.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "base/showtext.h"
#include "base/wfixpath.h"
#include "base/zubdir.h"
#include "core/alloc.h"
#include "core/common.h"
#include "data/listorder.h"
#include "data/textline.h"
#include "data/treereader.h"
#include "records/Text.h"

static int layoutChildren(dirnode *node, int line);
static void addSortedPaths(nameset *list, dirnode *root, int threads);
static int allRooted(nameset *list);
/* While a list is being built, the children of wide directories are also kept in a hash
 * table, so that a name that is new to a directory of many thousand children is known to be
 * new without comparing it with every sibling. Narrow directories keep the plain scan. */
#define WIDE_DIRECTORY 32
typedef struct childIndex {
    dirnode **slots;
    size_t size; /* a power of two */
    size_t used;
} childIndex;

static dirnode *findChildWhileBuilding(const char *name, dirnode *node, const childIndex *index);
static void addPathIndexed(char *path, dirnode *node, childIndex *index);
static char *nextComponent(char **cursor);
static size_t childHash(const dirnode *parent, const char *name);
static void indexInsert(childIndex *index, dirnode *child);
static void indexGrow(childIndex *index);

/* ---- building in one piece ----
 *
 * A tree of a whole disk has millions of directories. Built one dirnode and one name at a
 * time from a sorted copy of every path, it costs several times the tree file in memory
 * and a sort of every path. Here each path is walked once, into records of 20 bytes and
 * one buffer of names: the components it shares with the path before it (tree files list
 * a directory's subtree together) are taken from that path, and only the rest is new.
 *
 * The children of a node must come out in the order in which a sorted list of the paths
 * first names them. Under a byte-order collation that order follows from the tree alone:
 * a child's first path is "/.../child" when that path was given, otherwise a longer one
 * that goes on with '/'; as no name holds '/', comparing a sibling's name followed by NUL
 * or '/' with the other's decides where the paths would sort. Paths given without the
 * leading '/' (relative, "./x", "c:/x") sort on their own first byte; each node records
 * which kinds of path pass through it and end at it, and the comparison takes that into
 * account. A directory that comes again after other paths is made again and merged with
 * its first copy when the children are ordered.
 *
 * Under any other collation the paths are kept and sorted as the lists are sorted, and
 * added in that order, each new name looked up in a table of every node; the children
 * come in the order the sorted paths first name them. */

enum { SEEN_ROOTED = 1, SEEN_BARE = 2, ENDS_ROOTED = 4, ENDS_BARE = 8, MERGED = 16 };

struct treeBuild {
    int collated; /* keep the paths and sort them under the locale's collation */
    int threads;  /* the most threads its sort uses; 0: the processors given */
    int ordered;
    int sawBare; /* a path without the leading '/' was added */
    treeBuildNode *nodes;
    size_t count, nodesCap;
    char *names;
    size_t namesUsed, namesCap;
    uint64_t *index;  /* collated: hash << 32 | node; 0 for a free slot */
    uint64_t *recent; /* the same, one slot per hash, for the nodes made last */
    size_t indexSize, indexUsed;
    uint32_t *kids;
    /* the path added last, where each of its components ends and its node */
    char *prev;
    size_t prevLen, prevCap;
    size_t *prevEnd;
    uint32_t *prevNode;
    size_t prevDepth, prevDepthCap, prevNodeCap;
    int prevRooted, prevSkip;
    /* collated: every path, NUL-terminated, and the offset of each */
    char *paths;
    size_t pathsUsed, pathsCap;
    size_t *pathAt;
    size_t pathCount, pathAtCap;
};

/* Grows an array to hold need elements, doubling; returns it. */
static void *growArray(void *array, size_t *cap, size_t need, size_t elem) {
    if (need <= *cap) return array;
    size_t c = *cap ? *cap : 256;
    while (c < need) c *= 2;
    void *grown = xreallocarray(array, c, elem, "treeBuild");
    *cap = c;
    return grown;
}

static uint32_t nameHash(uint32_t parent, const char *s, size_t n) {
    uint64_t h = 1469598103934665603ull ^ ((uint64_t)parent * 0x9E3779B97F4A7C15ull);
    for (size_t i = 0; i < n; i++) h = (h ^ (unsigned char)s[i]) * 1099511628211ull;
    return (uint32_t)(h ^ (h >> 32));
}

static void indexPut(uint64_t *index, size_t size, uint64_t entry) {
    size_t mask = size - 1;
    size_t i = (size_t)(entry >> 32) & mask;
    while (index[i]) i = (i + 1) & mask;
    index[i] = entry;
}

static void indexGrowTable(treeBuild *b) {
    size_t size = b->indexSize ? b->indexSize * 2 : 65536;
    uint64_t *grown = (uint64_t *)xcalloc(size, sizeof *grown, "treeBuild");
    for (size_t i = 0; i < b->indexSize; i++)
        if (b->index[i]) indexPut(grown, size, b->index[i]);
    free(b->index);
    b->index = grown;
    b->indexSize = size;
}

/* Under byte order there is no table of every node: a directory met again is merged when
 * the children are ordered, which costs less than a lookup that misses the cache on every
 * path. A small table of the directories made last still finds the ones that come up
 * again and again (the top of the tree in a file out of order) without making copies. */
#define RECENT_SIZE 65536
static int nameIs(const treeBuild *b, uint32_t id, uint32_t parent, const char *s, size_t n) {
    const treeBuildNode *c = &b->nodes[id];
    return c->parent == parent && c->name + n < b->namesUsed && b->names[c->name + n] == '\0' &&
           memcmp(b->names + c->name, s, n) == 0;
}

static uint32_t findRecent(const treeBuild *b, uint32_t parent, const char *s, size_t n,
                           uint32_t hash) {
    uint64_t e = b->recent[hash & (RECENT_SIZE - 1)];
    if ((uint32_t)(e >> 32) != hash || !e) return 0;
    return nameIs(b, (uint32_t)e, parent, s, n) ? (uint32_t)e : 0;
}

static uint32_t findChild(const treeBuild *b, uint32_t parent, const char *s, size_t n,
                          uint32_t hash) {
    if (!b->indexSize) return 0;
    size_t mask = b->indexSize - 1;
    for (size_t i = hash & mask; b->index[i]; i = (i + 1) & mask) {
        uint64_t e = b->index[i];
        if ((uint32_t)(e >> 32) != hash) continue;
        if (nameIs(b, (uint32_t)e, parent, s, n)) return (uint32_t)e;
    }
    return 0;
}

static uint32_t newNode(treeBuild *b, uint32_t parent, const char *s, size_t n, uint32_t hash) {
    if (b->count >= UINT32_MAX || b->namesUsed + n + 1 > UINT32_MAX) malloc_error("treeBuild");
    b->nodes = (treeBuildNode *)growArray(b->nodes, &b->nodesCap, b->count + 1, sizeof *b->nodes);
    b->names = (char *)growArray(b->names, &b->namesCap, b->namesUsed + n + 1, 1);
    uint32_t id = (uint32_t)b->count++;
    treeBuildNode *node = &b->nodes[id];
    node->name = (uint32_t)b->namesUsed;
    node->parent = parent;
    node->first = 0;
    node->flags = 0;
    memcpy(b->names + b->namesUsed, s, n);
    b->names[b->namesUsed + n] = '\0';
    b->namesUsed += n + 1;
    if (id == 0) {
        node->next = 0;
        return id;
    }
    node->next = b->nodes[parent].first;
    b->nodes[parent].first = id;
    if (!b->collated) {
        b->recent[hash & (RECENT_SIZE - 1)] = (uint64_t)hash << 32 | id;
        return id;
    }
    if ((b->indexUsed + 1) * 2 > b->indexSize) indexGrowTable(b);
    indexPut(b->index, b->indexSize, (uint64_t)hash << 32 | id);
    b->indexUsed++;
    return id;
}

treeBuild *treeBuildNew(int threads) {
    treeBuild *b = (treeBuild *)xcalloc(1, sizeof *b, "treeBuild");
    b->threads = threads;
    b->collated = !sort_is_bytewise();
    b->prevRooted = -1;
    if (!b->collated) {
        b->recent = (uint64_t *)xcalloc(RECENT_SIZE, sizeof *b->recent, "treeBuild");
    }
    newNode(b, 0, "/", 1, 0);
    return b;
}

static size_t commonPrefix(const char *a, const char *b, size_t n) {
    size_t i = 0;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    for (; i + 8 <= n; i += 8) {
        uint64_t x, y;
        memcpy(&x, a + i, 8);
        memcpy(&y, b + i, 8);
        if (x != y) return i + (size_t)(__builtin_ctzll(x ^ y) >> 3);
    }
#endif
    while (i < n && a[i] == b[i]) i++;
    return i;
}

/* Adds the directories of a path of len bytes: its non-empty '/'-separated components,
 * without "." components past the first byte when skipDot is set (as normalising a tree
 * file's line drops them). */
static void insertPath(treeBuild *b, const char *p, size_t len, int skipDot) {
    int rooted = len > 0 && p[0] == '/';
    if (!rooted) b->sawBare = 1;
    uint8_t seen = rooted ? SEEN_ROOTED : SEEN_BARE;
    b->prev = (char *)growArray(b->prev, &b->prevCap, len + 1, 1);
    b->prevEnd = (size_t *)growArray(b->prevEnd, &b->prevDepthCap, len / 2 + 2, sizeof(size_t));
    b->prevNode =
        (uint32_t *)growArray(b->prevNode, &b->prevNodeCap, b->prevDepthCap, sizeof(uint32_t));
    size_t depth = 0, s = 0;
    uint32_t node = 0;
    if (b->prevRooted == rooted && b->prevSkip == skipDot) {
        size_t m = commonPrefix(p, b->prev, len < b->prevLen ? len : b->prevLen);
        while (depth < b->prevDepth) {
            size_t e = b->prevEnd[depth];
            if (e < m || (e == m && (m == len || p[m] == '/')))
                depth++;
            else
                break;
        }
        if (depth) {
            node = b->prevNode[depth - 1];
            s = b->prevEnd[depth - 1];
        }
    }
    int fresh = 0; /* node was made for this path: it has no children to look up */
    while (s < len) {
        if (p[s] == '/') {
            s++;
            continue;
        }
        const char *slash = (const char *)memchr(p + s, '/', len - s);
        size_t e = slash ? (size_t)(slash - p) : len;
        size_t n = e - s;
        if (!(skipDot && n == 1 && p[s] == '.' && s > 0)) {
            uint32_t hash = nameHash(node, p + s, n);
            uint32_t child = 0;
            if (!fresh)
                child = b->collated ? findChild(b, node, p + s, n, hash)
                                    : findRecent(b, node, p + s, n, hash);
            if (!child) {
                child = newNode(b, node, p + s, n, hash);
                fresh = 1;
            }
            node = child;
            b->nodes[node].flags |= seen;
            b->prevEnd[depth] = e;
            b->prevNode[depth] = node;
            depth++;
        }
        s = e;
    }
    /* "./" and "c:/" keep a slash after their one component: they end past it */
    if (depth > 0 && (rooted || p[len - 1] != '/'))
        b->nodes[node].flags |= rooted ? ENDS_ROOTED : ENDS_BARE;
    memcpy(b->prev, p, len);
    b->prevLen = len;
    b->prevDepth = depth;
    b->prevRooted = rooted;
    b->prevSkip = skipDot;
}

static void keepPath(treeBuild *b, const char *p, size_t len) {
    b->paths = (char *)growArray(b->paths, &b->pathsCap, b->pathsUsed + len + 1, 1);
    b->pathAt = (size_t *)growArray(b->pathAt, &b->pathAtCap, b->pathCount + 1, sizeof(size_t));
    b->pathAt[b->pathCount++] = b->pathsUsed;
    memcpy(b->paths + b->pathsUsed, p, len);
    b->paths[b->pathsUsed + len] = '\0';
    b->pathsUsed += len + 1;
}

/* A line of a tree file, as read_treefile stores it: normalised, a backslash being a byte of
 * a name like the search takes it. Lines that begin with '/' normalise to their own
 * components without empty and "." ones, which insertPath drops by itself. */
static void addFileLine(void *arg, const char *line, size_t len) {
    treeBuild *b = (treeBuild *)arg;
    if (b->ordered) return;
    if (!b->collated && line[0] == '/') {
        insertPath(b, line, len, 1);
        return;
    }
    char buffer[DD_MAXPATH];
    textCopy(buffer, line, sizeof buffer);
    zub_fixpath_names(buffer, DD_MAXPATH);
    if (b->collated)
        keepPath(b, buffer, strlen(buffer));
    else
        insertPath(b, buffer, strlen(buffer), 1);
}

/* ---- reading tree files ---- */

/* Through the tree-file reader, so that the tree holds exactly the lines a search sees. */
void treeBuildReadFile(treeBuild *b, const char *fileName, int relative, int quiet) {
    if (!b) return;
    treeEachLine(fileName, relative, quiet, quiet, addFileLine, b);
}

/* ---- ordering ---- */

/* One child's first path, as far as comparing it with a sibling's needs: an optional first
 * byte standing for what comes before the name, the name, then NUL when a path ends at
 * the child or '/' when every path goes on below it. */
typedef struct childKey {
    int lead; /* -1: none */
    const unsigned char *name;
    int term;
} childKey;

static int keyByte(const childKey *k, size_t i) {
    if (k->lead >= 0) {
        if (i == 0) return k->lead;
        i--;
    }
    size_t n = 0;
    while (n < i && k->name[n]) n++;
    if (k->name[n]) return k->name[n];
    return n == i ? k->term : -1;
}

static childKey keyOf(const treeBuild *b, uint32_t child, uint32_t parent, const uint8_t *lead) {
    const treeBuildNode *c = &b->nodes[child];
    childKey k;
    k.name = (const unsigned char *)b->names + c->name;
    /* what a bare path holds before the name: nothing at the top, else its first byte */
    int bareLead = parent == 0 ? -1 : lead[parent];
    int bareFirst = parent == 0 ? k.name[0] : lead[parent];
    int rooted = (c->flags & SEEN_ROOTED) && (!(c->flags & SEEN_BARE) || '/' < bareFirst);
    k.lead = rooted ? '/' : bareLead;
    k.term = (c->flags & (rooted ? ENDS_ROOTED : ENDS_BARE)) ? 0 : '/';
    return k;
}

static int keyLess(const childKey *x, const childKey *y) {
    for (size_t i = 0;; i++) {
        int a = keyByte(x, i), c = keyByte(y, i);
        if (a != c) return a < c;
        if (a <= 0 || (a == '/' && i > 0)) return 0; /* the same child */
    }
}

/* Siblings when every path began with '/'. Siblings' names differ, so the loop stops at a
 * difference or at the end of one name. */
static int rootedLess(const treeBuild *b, uint32_t x, uint32_t y) {
    const unsigned char *p = (const unsigned char *)b->names + b->nodes[x].name;
    const unsigned char *q = (const unsigned char *)b->names + b->nodes[y].name;
    while (*p && *p == *q) p++, q++;
    int a = *p ? *p : (b->nodes[x].flags & ENDS_ROOTED) ? 0 : '/';
    int c = *q ? *q : (b->nodes[y].flags & ENDS_ROOTED) ? 0 : '/';
    return a < c;
}

/* Node i's children into k, each told it is i's (a merge may have moved it); their count. */
static uint32_t gatherChildren(treeBuild *b, uint32_t i, uint32_t *k, uint8_t *lead) {
    uint32_t n = 0;
    for (uint32_t c = b->nodes[i].first; c; c = b->nodes[c].next) {
        k[n++] = c;
        b->nodes[c].parent = i;
        if (lead) lead[c] = i == 0 ? (uint8_t)b->names[b->nodes[c].name] : lead[i];
    }
    return n;
}

/* Sorts n siblings by name and merges each run of equal names into its first node: the
 * others' children join its own (and are merged in turn when it is reached), the others'
 * flags add to its own. Returns the siblings left. */
static uint32_t mergeRepeated(treeBuild *b, uint32_t *k, uint32_t n) {
    const char *names = b->names;
    treeBuildNode *nodes = b->nodes;
    /* The oldest of a run takes the others: the children it gets are younger than it, so
     * the walk in node order has not reached them yet. */
    std::sort(k, k + n, [names, nodes](uint32_t x, uint32_t y) {
        int c = strcmp(names + nodes[x].name, names + nodes[y].name);
        return c < 0 || (c == 0 && x < y);
    });
    uint32_t kept = 0;
    for (uint32_t j = 0; j < n; j++) {
        if (kept > 0 && strcmp(names + nodes[k[kept - 1]].name, names + nodes[k[j]].name) == 0) {
            treeBuildNode *into = &nodes[k[kept - 1]], *from = &nodes[k[j]];
            into->flags |= from->flags;
            from->flags |= MERGED;
            if (from->first) {
                uint32_t tail = from->first;
                while (nodes[tail].next) tail = nodes[tail].next;
                nodes[tail].next = into->first;
                into->first = from->first;
            }
            continue;
        }
        k[kept++] = k[j];
    }
    return kept;
}

static void addKeptPaths(treeBuild *b) {
    if (!b->pathCount) return;
    char **sorted = (char **)xmalloc(b->pathCount * sizeof *sorted, "treeBuildOrder()");
    for (size_t i = 0; i < b->pathCount; i++) sorted[i] = b->paths + b->pathAt[i];
    free(b->pathAt);
    b->pathAt = NULL;
    nameset list;
    list.array = sorted;
    list.size = (int)b->pathCount;
    list.blocks = NULL;
    sort_list_within(&list, b->threads);
    for (size_t i = 0; i < b->pathCount; i++) insertPath(b, sorted[i], strlen(sorted[i]), 0);
    free(sorted);
    free(b->paths);
    b->paths = NULL;
}

const treeBuildNode *treeBuildOrder(treeBuild *b, uint32_t *count, const char **names,
                                    const uint32_t **kids) {
    if (!b->ordered) {
        if (b->collated) addKeptPaths(b);
        b->ordered = 1;
        free(b->index);
        b->index = NULL;
        b->indexSize = 0;
        free(b->recent);
        b->recent = NULL;
        free(b->prev);
        free(b->prevEnd);
        free(b->prevNode);
        b->prev = NULL;
        b->prevEnd = NULL;
        b->prevNode = NULL;
        b->prevCap = b->prevDepthCap = b->prevNodeCap = 0;
        b->kids = (uint32_t *)xmalloc((b->count > 1 ? b->count - 1 : 1) * sizeof *b->kids,
                                      "treeBuildOrder()");
        uint8_t *lead = NULL;
        if (b->sawBare && !b->collated) {
            lead = (uint8_t *)xmalloc(b->count, "treeBuildOrder()");
        }
        /* A child always comes after its parent, so when node i is reached its own
         * sibling link has been read and may hold its children's count. */
        size_t cursor = 0;
        for (size_t i = 0; i < b->count; i++) {
            if (b->nodes[i].flags & MERGED) continue;
            uint32_t *k = b->kids + cursor;
            uint32_t n = gatherChildren(b, (uint32_t)i, k, lead);
            if (b->collated) {
                std::reverse(k, k + n); /* newest first: turn to first named first */
            } else if (n > 1) {
                n = mergeRepeated(b, k, n);
                uint32_t parent = (uint32_t)i;
                if (!lead) {
                    auto less = [b](uint32_t x, uint32_t y) { return rootedLess(b, x, y); };
                    if (!std::is_sorted(k, k + n, less)) std::sort(k, k + n, less);
                } else {
                    std::sort(k, k + n, [b, parent, lead](uint32_t x, uint32_t y) {
                        childKey kx = keyOf(b, x, parent, lead), ky = keyOf(b, y, parent, lead);
                        return keyLess(&kx, &ky);
                    });
                }
            }
            b->nodes[i].first = (uint32_t)cursor;
            b->nodes[i].next = n;
            cursor += n;
        }
        free(lead);
    }
    *count = (uint32_t)b->count;
    *names = b->names;
    *kids = b->kids;
    return b->nodes;
}

void treeBuildFree(treeBuild *b) {
    if (!b) return;
    free(b->nodes);
    free(b->names);
    free(b->index);
    free(b->recent);
    free(b->kids);
    free(b->prev);
    free(b->prevEnd);
    free(b->prevNode);
    free(b->paths);
    free(b->pathAt);
    free(b);
}

void treeBuildFinish(treeBuild *b, dirnode *root) {
    if (!b) return;
    if (!root || root->size > 0) {
        treeBuildFree(b);
        return;
    }
    uint32_t count;
    const char *names;
    const uint32_t *kids;
    const treeBuildNode *nodes = treeBuildOrder(b, &count, &names, &kids);
    if (count <= 1) {
        treeBuildFree(b);
        return;
    }
    /* The names stay where they are: the dirnodes point into the buffer. */
    char *kept = (char *)xrealloc(b->names, b->namesUsed, "treeBuildFinish()");
    b->names = NULL;
    size_t n = count - 1;
    dirnode *block = (dirnode *)xmalloc(n * sizeof *block, "treeBuildFinish()");
    dirnode **arrays = (dirnode **)xmalloc(n * sizeof *arrays, "treeBuildFinish()");
    for (size_t j = 0; j < n; j++) arrays[j] = block + (kids[j] - 1);
    for (size_t i = 0; i < count; i++) {
        if (nodes[i].flags & MERGED) continue;
        dirnode *d = i == 0 ? root : block + (i - 1);
        if (i > 0) {
            d->name = kept + nodes[i].name;
            d->x = 0;
            d->y = 0;
            d->fold = 0;
            d->storage = DIRNODE_SHARED_RECORD | DIRNODE_SHARED_NAME;
            d->parent = nodes[i].parent == 0 ? root : block + (nodes[i].parent - 1);
        }
        int size = (int)nodes[i].next;
        d->size = size;
        d->subdirs = size ? arrays + nodes[i].first : NULL;
        if (size) d->storage |= DIRNODE_SHARED_ARRAY;
        for (int k = 0; k < size; k++) {
            dirnode *c = d->subdirs[k];
            c->up = k > 0 ? d->subdirs[k - 1] : NULL;
            c->down = k + 1 < size ? d->subdirs[k + 1] : NULL;
        }
    }
    dirnodeShareStorage(root, block);
    dirnodeShareStorage(root, arrays);
    dirnodeShareStorage(root, kept);
    treeBuildFree(b);
}

dirnode *createRootNode(void) {
    dirnode *root = dirnodeNewTop();
    dirnodeSetName(textNew("/"), root);
    return root;
}

/* Whether every path has the form the tree alone can order: '/' first, no empty component
 * and no trailing slash. */
static int allRooted(nameset *list) {
    for (int i = 0; i < list->size; i++) {
        const char *p = list->array[i];
        if (!p || p[0] != '/') return 0;
        size_t len = strlen(p);
        if (len > 1 && p[len - 1] == '/') return 0;
        if (strstr(p, "//")) return 0;
    }
    return 1;
}

void buildTreeFromNameset(nameset *list, dirnode *root, int threads) {
    if (!list || !root) return;
    if (root->size > 0) {
        addSortedPaths(list, root, threads);
        return;
    }
    treeBuild *b = treeBuildNew(threads);
    if (!allRooted(list)) b->collated = 1;
    /* Each entry is released once taken (its slot left empty), so that the list and the
     * tree of a whole disk are not both held at their full size. */
    for (int i = 0; i < list->size; i++) {
        char *p = list->array[i];
        if (p) {
            if (b->collated)
                keepPath(b, p, strlen(p));
            else
                insertPath(b, p, strlen(p), 0);
        }
        releaseElementAtNamesetArray(i, list);
    }
    treeBuildFinish(b, root);
}

/* Into a tree that has children already: one path at a time, in list order. */
static void addSortedPaths(nameset *list, dirnode *root, int threads) {
    sort_list_within(list, threads);
    childIndex index = {NULL, 1024, 0};
    index.slots = (dirnode **)xcalloc(index.size, sizeof *index.slots, "buildTreeFromNameset()");
    for (int i = 0; i < list->size; i++) {
        addPathIndexed(list->array[i], root, &index);
        releaseElementAtNamesetArray(i, list);
    }
    free(index.slots);
}

static size_t childHash(const dirnode *parent, const char *name) {
    uint64_t h = 1469598103934665603ull ^ (uint64_t)(uintptr_t)parent;
    for (const unsigned char *c = (const unsigned char *)name; *c; c++)
        h = (h ^ *c) * 1099511628211ull;
    return (size_t)(h ^ (h >> 29));
}

static void indexPlace(dirnode **table, size_t size, dirnode *child) {
    size_t mask = size - 1;
    size_t i = childHash(child->parent, child->name) & mask;
    while (table[i]) i = (i + 1) & mask;
    table[i] = child;
}

static void indexInsert(childIndex *index, dirnode *child) {
    if ((index->used + 1) * 2 > index->size) indexGrow(index);
    indexPlace(index->slots, index->size, child);
    index->used++;
}

static void indexGrow(childIndex *index) {
    dirnode **old = index->slots;
    size_t oldSize = index->size;
    index->size *= 2;
    index->slots = (dirnode **)xcalloc(index->size, sizeof *index->slots, "buildTreeFromNameset()");
    for (size_t k = 0; k < oldSize; k++)
        if (old[k]) indexPlace(index->slots, index->size, old[k]);
    free(old);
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
 * build index (when there is one) answers for wide directories. Names of siblings are
 * unique, so the answer is the one of the plain scan. */
static dirnode *findChildWhileBuilding(const char *name, dirnode *node, const childIndex *index) {
    if (node->fold || node->size <= 0) return NULL;
    dirnode *last = node->subdirs[node->size - 1];
    if (eqTextDirnode(name, last)) return last;
    if (!index || node->size <= WIDE_DIRECTORY) {
        int at = inDirnode(name, node);
        return at >= 0 ? node->subdirs[at] : NULL;
    }
    size_t mask = index->size - 1;
    for (size_t i = childHash(node, name) & mask; index->slots[i]; i = (i + 1) & mask) {
        dirnode *c = index->slots[i];
        if (c->parent == node && eqTextDirnode(name, c)) return c;
    }
    return NULL;
}

void addPath(char *path, dirnode *node) { addPathIndexed(path, node, NULL); }

static void addPathIndexed(char *path, dirnode *node, childIndex *index) {
    if (!path || !node) return;
    dirnode *current = node;
    char *cursor = path;
    char *component;
    while ((component = nextComponent(&cursor)) != NULL) {
        dirnode *found = findChildWhileBuilding(component, current, index);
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
        if (index && current->size == WIDE_DIRECTORY + 1)
            for (int i = 0; i < current->size; i++) indexInsert(index, current->subdirs[i]);
        else if (index && current->size > WIDE_DIRECTORY + 1)
            indexInsert(index, child);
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

char *getNodeFullPath(dirnode *node, char *result) {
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
            if (at < TREE_PATH_SIZE - 1) result[at] = i == 0 ? '/' : n->name[i - 1];
        }
        end = pos;
    }
    result[total < TREE_PATH_SIZE - 1 ? total : TREE_PATH_SIZE - 1] = '\0';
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

void getCurPath(char *buffer, int size, int *homeFromEnv, home_spelling *home) {
    if (!buffer || size <= 0) return;
    if (!zub_getcwd(buffer, size, home)) {
        buffer[0] = '\0';
        return;
    }
    zub_fixpath_names(buffer, size);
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
