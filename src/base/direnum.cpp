/* The change to the drive a path names. */
#include "base/direnum.h"

#include <string.h>

// Makes the drive that a path begins with current, then reports it through the optional pointers.
int changeDisk(char *path, int *changed, char *drive, int *homeFromEnv) {
    int current = getdisk();
    if (!path || strlen(path) < 2) return current;
    char letter = path[0];
    if (!((letter >= 'a' && letter <= 'z') || (letter >= 'A' && letter <= 'Z')) || path[1] != ':')
        return current;
    int n = (letter | 0x20) - 'a';
    setdisk(n);
    current = getdisk();
    // A refused drive shows as a mismatch before any output is written: "D:" gives n 3 against 2.
    if (current != n || current < 0) return -1;
    if (changed) *changed = 1;
    if (drive) {
        drive[0] = path[0];
        drive[1] = ':';
        drive[2] = '\0';
    }
    if (homeFromEnv && *homeFromEnv) return current;
    // The regions overlap, hence memmove; the + 1 carries the NUL, so "c:/tmp" becomes "/tmp".
    if (path[2] != '\0')
        memmove(path, path + 2, strlen(path + 2) + 1);
    else
        strcpy(path, "/");
    return current;
}
