/* File-system types for the scanner, as this kernel reports them. */
#include <linux/capability.h>
#include <stddef.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "base/scanfs.h"

/* Magic numbers as statfs reports them; spelled out because not every header set has all. */
static const unsigned long kPseudoTypes[] = {
    0x9fa0UL,     /* proc */
    0x62656572UL, /* sysfs */
    0x27e0ebUL,   /* cgroup */
    0x63677270UL, /* cgroup2 */
    0x1cd1UL,     /* devpts */
    0x64626720UL, /* debugfs */
    0x74726163UL, /* tracefs */
    0x73636673UL, /* securityfs */
    0x6165676cUL, /* pstore */
    0xcafe4a11UL, /* bpf */
    0x62656570UL, /* configfs */
    0x65735543UL, /* fusectl */
    0x19800202UL, /* mqueue */
    0x958458f6UL, /* hugetlbfs */
    0x42494e4dUL, /* binfmt_misc */
    0xde5e81e4UL, /* efivarfs */
    0x0187UL,     /* autofs */
    0x6e736673UL, /* nsfs */
};

/* 1 when the file system of fd is one of types. */
template <size_t N>
static int typeAmong(int fd, const unsigned long (&types)[N]) {
    struct statfs st;
    if (fstatfs(fd, &st) != 0) return 0;
    /* f_type is signed on some targets: compare the low 32 bits. */
    unsigned long type = (unsigned long)st.f_type & 0xffffffffUL;
    for (unsigned long t : types)
        if (type == t) return 1;
    return 0;
}

int scanfs_is_pseudo(int fd) { return typeAmong(fd, kPseudoTypes); }

/* Checked in their kernels' code: a new directory adds a link to its parent, its removal
 * takes one away (ext4 stops counting at 65000 and says 1 from there on). */
static const unsigned long kSubdirCountTypes[] = {
    0xef53UL,     /* ext2, ext3, ext4 */
    0x58465342UL, /* xfs */
    0x01021994UL, /* tmpfs */
};

int scanfs_counts_subdirs(int fd) { return typeAmong(fd, kSubdirCountTypes); }

int scanfs_searches_all(void) {
    struct __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    struct __user_cap_data_struct data[2] = {};
    if (syscall(SYS_capget, &header, data) != 0) return 0;
    const unsigned mask = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
    return (data[0].effective & mask) != 0;
}
