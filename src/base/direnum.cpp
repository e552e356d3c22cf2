/* Directory enumeration for the disk scanner and the recursive remover, and the change
 * to the drive a path names. Entries are reported as what they are: a symbolic link to a
 * directory is a link, so no walk ever follows one. */
#include "base/direnum.h"

#include <errno.h>
#include <string.h>
#include <sys/stat.h>

#include "base/match.h"
#include "core/common.h"

const char *const default_mask = "*";

static int end_enumeration(dd_entry *record);

static int end_enumeration(dd_entry *record) {
    memset(record, 0, sizeof *record);
    errno = ENOENT;
    return -1;
}

int dd_findfirst(const char *pattern, dd_entry *record, int attrib) {
    memset(record, 0, sizeof *record);
    if (!pattern) return end_enumeration(record);
    const char *dir = ".";
    const char *mask = pattern;
    char dirBuffer[DD_MAXPATH];
    const char *split = strrchr(pattern, '\\');
    if (split) {
        size_t length = (size_t)(split - pattern);
        if (length >= sizeof dirBuffer) return end_enumeration(record);
        memcpy(dirBuffer, pattern, length);
        dirBuffer[length] = '\0';
        dir = dirBuffer;
        mask = split + 1;
    }
    /* A mask too long for the record is cut; the program only passes "*". */
    size_t maskLength = strlen(mask);
    if (maskLength >= sizeof record->mask) maskLength = sizeof record->mask - 1;
    memcpy(record->mask, mask, maskLength);
    record->mask[maskLength] = '\0';
    record->attrib = (unsigned char)attrib;
    record->dir_handle = opendir(dir);
    return dd_findnext(record);
}

int dd_findnext(dd_entry *record) {
    if (!record->dir_handle) return end_enumeration(record);
    for (;;) {
        struct dirent *entry = readdir(record->dir_handle);
        if (!entry) {
            closedir(record->dir_handle);
            return end_enumeration(record);
        }
        if (!dd_match(entry->d_name, record->mask, 0)) continue;
        uint32_t mode;
        int32_t mtime = 0;
        int64_t fileSize = 0;
        if (entry->d_type != DT_UNKNOWN) {
            /* The stream already says what the entry is: no status call per entry. */
            mode = DTTOIF(entry->d_type);
        } else {
            /* Relative to the current directory: callers enumerate only ".". */
            struct stat st;
            if (lstat(entry->d_name, &st) != 0) continue;
            mode = st.st_mode;
            mtime = (int32_t)st.st_mtime;
            fileSize = (int64_t)st.st_size;
        }
        if (S_ISDIR(mode) && !(record->attrib & 0x10)) continue;
        record->name = entry->d_name;
        record->last_entry = entry;
        record->mode = mode;
        record->mtime = mtime;
        record->file_size = fileSize;
        return 0;
    }
}

int changeDisk(char *path, int *changed, char *drive, int *homeFromEnv) {
    int current = getdisk();
    if (!path || strlen(path) < 2) return current;
    char letter = path[0];
    if (!((letter >= 'a' && letter <= 'z') || (letter >= 'A' && letter <= 'Z')) || path[1] != ':')
        return current;
    int n = (letter | 0x20) - 'a';
    setdisk(n);
    current = getdisk();
    if (current != n || current < 0) return -1;
    if (changed) *changed = 1;
    if (drive) {
        drive[0] = path[0];
        drive[1] = ':';
        drive[2] = '\0';
    }
    if (homeFromEnv && *homeFromEnv) return current;
    if (path[2] != '\0')
        memmove(path, path + 2, strlen(path + 2) + 1);
    else
        strcpy(path, "/");
    return current;
}
