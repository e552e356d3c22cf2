/* The run state's lists: filling them from ';'-separated variables, releasing them at the
 * end of the run, and the joining of file names the start-up and the options build. */
#include "driver/runstate.h"

#include <string.h>

#include "base/wfixpath.h"
#include "data/treereader.h"
#include "records/Text.h"

// Splits ';'-separated text into path patterns, merges the exclude patterns for a scan, and frees
// what the run state owns. Both list-adding functions share one splitter and differ only in the
// star wrapping. The merged list is kept in the run state, so releaseRun must come after the last
// use of what scanExcludes returned.
static void addPieces(nameset *set, const char *list, int wrap);

void releaseRun(zub_run *r) {
    freeNameset(r->perfectList, 1);
    freeNameset(r->wildList, 1);
    freeNameset(r->extraFiles, 1);
    freeNameset(r->banList, 1);
    freeNameset(r->relativeFiles, 1);
    freeNameset(r->excludeList, 1);
    freeNameset(r->filterList, 1);
    freeNameset(r->fileExcludes, 1);
    freeNameset(r->scanList, 1);
    r->fileExcludes = r->scanList = NULL;
    freeZubStack(r->stack, 1);
    freeDirnode(r->browserTree, 1);
    freeDupIndex(r->perfectIndex);
    freeDupIndex(r->wildIndex);
    visits_free(&r->visits);
    settings_free(&r->settings);
    r->visitsLoaded = 0;
    r->perfectList = r->wildList = r->extraFiles = r->banList = NULL;
    r->relativeFiles = r->excludeList = r->filterList = NULL;
    r->stack = NULL;
    r->browserTree = NULL;
    r->perfectIndex = r->wildIndex = NULL;
}

const char *scanExcludeFile(const zub_run *r, char *out) {
    out[0] = '\0';
    return r->excludeGiven ? NULL : settings_exclude_file(&r->settings, out);
}

nameset *scanExcludes(zub_run *r) {
    if (r->excludeGiven) return r->excludeList;
    if (!r->fileExcludesRead) {
        // Set before the read, so the exclude file is tried once per run, even when there is none
        // and the list stays empty.
        r->fileExcludesRead = 1;
        r->fileExcludes = namesetNew();
        char file[DD_MAXPATH];
        if (scanExcludeFile(r, file)) read_treefile(file, r->fileExcludes, 0);
    }
    // Rebuilt at each call, since excludeList may have grown; a pointer from an earlier call is
    // dead after this.
    freeNameset(r->scanList, 1);
    r->scanList = namesetNew();
    nameset *from[] = {r->excludeList, r->fileExcludes};
    for (nameset *set : from)
        for (int i = 0; i < getSizeOfNamesetArray(set); i++)
            addToNamesetArray(textNew(elementAtNamesetArray(i, set)), r->scanList);
    return r->scanList;
}

/* Splits list at ';' and appends each piece, wrapped in '*' when wrap is set. */
static void addPieces(nameset *set, const char *list, int wrap) {
    if (!list) return;
    const char *p = list;
    while (*p) {
        const char *end = strchr(p, ';');
        size_t len = end ? (size_t)(end - p) : strlen(p);
        // The longest piece, 1021 bytes, takes 1024 with two stars and the terminator. For "a;;b"
        // the middle length is 0, so only "a" and "b" are added.
        if (len > 0 && len <= 1021) {
            char buf[DD_MAXPATH];
            size_t pos = 0;
            if (wrap) buf[pos++] = '*';
            memcpy(buf + pos, p, len);
            pos += len;
            if (wrap) buf[pos++] = '*';
            buf[pos] = '\0';
            zub_fixpath(buf, DD_MAXPATH);
            addToNamesetArray(textNew(buf), set);
        }
        if (!end) break;
        p = end + 1;
    }
}

void addListToNameset(nameset *set, const char *list) { addPieces(set, list, 0); }

void addListToNamesetFilter(nameset *set, const char *list) { addPieces(set, list, 1); }

int joinText(char *dest, const char *a, const char *b) {
    size_t la = strlen(a), lb = strlen(b);
    if (la + lb > DD_MAXPATH - 1) return -1;
    // memmove lets a be dest itself, to append in place; b must not overlap dest. The lb + 1 bytes
    // include b's terminator.
    memmove(dest, a, la);
    memcpy(dest + la, b, lb + 1);
    return 0;
}
