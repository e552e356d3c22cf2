/* The current-drive layer. */
#ifndef ZUB_DIRENUM_H
#define ZUB_DIRENUM_H

/* This system has no drive letters: one fixed current drive, c (number 2). setdisk
 * succeeds only for it. Paths that begin with a drive letter are kept as text. */
int getdisk(void);
int setdisk(int drive);
/* When path begins with a drive letter that can be made current, sets *changed, copies
 * the two characters into drive and, unless *homeFromEnv, removes them from path. Returns
 * the current drive number, or -1 (nothing touched) when the drive cannot be made current. */
int changeDisk(char *path, int *changed, char *drive, int *homeFromEnv);

#endif
