/* What the scanner asks of the platform about file systems. */
#ifndef ZUB_SCANFS_H
#define ZUB_SCANFS_H

/* 1 when the open directory fd lies on a pseudo file system (process, kernel and device
 * views such as proc or sysfs) that holds no directories worth jumping to. */
int scanfs_is_pseudo(int fd);

/* 1 when the open directory fd lies on a file system whose directories have a link count
 * of two plus their subdirectories (ext2/3/4, xfs, tmpfs): one of two links has none, and
 * need not be opened to learn that. Elsewhere (btrfs, network file systems) the count may
 * say nothing: 0. */
int scanfs_counts_subdirs(int fd);

/* 1 when this process may search every directory whatever its permission bits. */
int scanfs_searches_all(void);

#endif
