/* The looser second try: the lines of the tree files (and the visited directories) held
 * against the fragment's parts component by component (base/loosematch), with the same
 * ban, filter and duplicate tests as the usual search. It reads each file once more,
 * which only a search that found nothing pays.
 *
 * A big file is cut at line starts into ranges, one thread each, as the usual search cuts
 * it; each range keeps the paths that passed the ban and filter tests, and the calling
 * thread takes them in file order through the duplicate test, so the list comes out as
 * from one pass. */
#include "data/loosesearch.h"

#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "base/cpus.h"
#include "base/parallel.h"
#include "core/alloc.h"
#include "data/pathlist.h"
#include "data/treereader.h"
#include "data/treesearch.h"

/* Where one range's paths go: straight to the list, or kept for the calling thread. */
typedef struct LooseSink {
    const LooseSearch *search;
    std::string *kept; /* NUL after each path; NULL: to the list at once */
} LooseSink;

static void takeLine(const LooseSink *sink, char *line, size_t len, const char *prefix,
                     size_t prefixLen);
static void readLines(TreeReader *r, const LooseSink *sink, const char *treefile, size_t prefixLen);
static void searchRanges(const LooseSearch *search, int fd, off_t size, size_t count,
                         const char *treefile, size_t prefixLen);

static void quietLongLine(void *) {}

/* line (len bytes, modifiable) as the usual search reads it: one trailing '/' taken off,
 * matched as stored, before any prefix. */
static void takeLine(const LooseSink *sink, char *line, size_t len, const char *prefix,
                     size_t prefixLen) {
    const LooseSearch *search = sink->search;
    if (len > 1 && line[len - 1] == '/' && line[len - 2] != ':') line[--len] = '\0';
    if (len == 0 || !looseMatch(search->pattern, line, len)) return;
    if (prefixLen + len > TREE_LINE_MAX) return;
    char full[DD_MAXPATH];
    memcpy(full, prefix, prefixLen);
    memcpy(full + prefixLen, line, len + 1);
    if (pathlist_left_out(full, search->bans, search->filters)) return;
    if (sink->kept)
        sink->kept->append(full, prefixLen + len + 1);
    else
        addCopyUnlessDouble(full, search->found, search->index);
}

static void readLines(TreeReader *r, const LooseSink *sink, const char *treefile,
                      size_t prefixLen) {
    r->onLongLine = quietLongLine;
    char *line;
    size_t len;
    while ((line = treeReaderNext(r, &len)) != NULL) takeLine(sink, line, len, treefile, prefixLen);
}

static void searchRanges(const LooseSearch *search, int fd, off_t size, size_t count,
                         const char *treefile, size_t prefixLen) {
    off_t starts[TREE_RANGES_MAX];
    size_t n = treeRangeStarts(fd, size, count, starts);
    std::vector<std::string> kept(n);
    run_workers((int)n, [&](int w) {
        size_t i = (size_t)w;
        TreeReader r;
        treeReaderOpenRange(&r, fd, starts[i], i + 1 < n ? starts[i + 1] : -1);
        LooseSink sink = {search, &kept[i]};
        readLines(&r, &sink, treefile, prefixLen);
        treeReaderClose(&r);
    });
    for (const std::string &paths : kept)
        for (size_t at = 0; at < paths.size(); at += strlen(paths.c_str() + at) + 1)
            addCopyUnlessDouble(paths.c_str() + at, search->found, search->index);
}

void looseSearchTreeFile(const LooseSearch *search, const char *treefile, int relative) {
    TreeReader r;
    if (treefile == NULL || treeReaderOpen(&r, treefile, 1) != 0) return;
    size_t prefixLen = relative ? treePrefixLen(treefile) : 0;
    /* The reader's open took only a regular file: its size is all that is asked. The
     * processors are asked only when the file is big enough to share. */
    struct stat info;
    int threads = 1;
    size_t rangeMin = treeSearchSizes(&search->sizes).rangeMin;
    if (fstat(r.fd, &info) == 0 && (size_t)info.st_size >= 2 * rangeMin)
        threads =
            threads_for((long)info.st_size, (long)rangeMin, usable_cpus_within(search->threads));
    if (threads > 1) {
        searchRanges(search, r.fd, info.st_size, (size_t)threads, treefile, prefixLen);
    } else {
        LooseSink sink = {search, NULL};
        readLines(&r, &sink, treefile, prefixLen);
    }
    treeReaderClose(&r);
}

void looseSearchPaths(const LooseSearch *search, const char *const *paths, size_t count) {
    LooseSink sink = {search, NULL};
    char line[DD_MAXPATH];
    for (size_t i = 0; i < count; i++) {
        size_t len = strlen(paths[i]);
        if (len == 0 || len >= TREE_LINE_MAX) continue;
        memcpy(line, paths[i], len + 1);
        takeLine(&sink, line, len, "", 0);
    }
}
