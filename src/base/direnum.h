/* Directory enumeration and the current-drive layer. */
#ifndef ZUB_DIRENUM_H
#define ZUB_DIRENUM_H

#include <dirent.h>
#include <stdint.h>
#include <sys/types.h>

typedef struct dd_entry {
    const char *name; /* valid until the next call */
    int32_t mtime;
    int64_t file_size;
    uint32_t mode;
    DIR *dir_handle;
    struct dirent *last_entry;
    unsigned char attrib; /* only 0x10 (directories too) is honoured */
    char mask[256];
} dd_entry;

/* The mask the program passes for every enumeration, with the attribute mask 0x77. */
extern const char *const default_mask;

/* 0 with the first entry in record; -1 (record zeroed, errno ENOENT) when there is none.
 * Symbolic links are reported as what they are, never as their target. mtime and
 * file_size are filled only where a status call was needed for the mode (the entry type
 * did not tell it); the program reads only name and mode. */
int dd_findfirst(const char *pattern, dd_entry *record, int attrib);
int dd_findnext(dd_entry *record);

/* This system has no drive letters: one fixed current drive, c (number 2). setdisk
 * succeeds only for it. Paths that begin with a drive letter are kept as text. */
int getdisk(void);
int setdisk(int drive);
/* When path begins with a drive letter that can be made current, sets *changed, copies
 * the two characters into drive and, unless *homeFromEnv, removes them from path. Returns
 * the current drive number, or -1 (nothing touched) when the drive cannot be made current. */
int changeDisk(char *path, int *changed, char *drive, int *homeFromEnv);

#endif
