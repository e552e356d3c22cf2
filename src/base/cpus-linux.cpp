/* The processors this process is given, as this kernel tells them: the affinity mask
 * (taskset, cpusets) and the CPU quota of the unified control-group hierarchy (a container's
 * or a service's CPU limit). A quota of 2 CPUs on a 15-core machine runs 15 threads no faster
 * than 2, and each of them waits for its share. */
#include <fcntl.h>
#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "base/cpus.h"

static int affinityCount(void);
static int readSmallFile(const char *path, char *buffer, size_t size);
static int quotaCpus(const char *cpuMax);
static int groupLimit(const char *cgroupFile, const char *cgroupRoot);

static int affinityCount(void) {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        int n = CPU_COUNT(&set);
        if (n > 0) return n;
    }
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? (int)n : 1;
}

/* The file's first size - 1 bytes with a NUL; 0 when it cannot be read. Kernel files only:
 * they are small and never block. */
static int readSmallFile(const char *path, char *buffer, size_t size) {
    int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return 0;
    size_t used = 0;
    while (used + 1 < size) {
        ssize_t n = read(fd, buffer + used, size - 1 - used);
        if (n <= 0) break;
        used += (size_t)n;
    }
    close(fd);
    buffer[used] = '\0';
    return used > 0;
}

/* "QUOTA PERIOD" in microseconds, or "max PERIOD": the CPUs the quota amounts to, rounded
 * up; 0 for no limit. */
static int quotaCpus(const char *cpuMax) {
    if (strncmp(cpuMax, "max", 3) == 0) return 0;
    char *end;
    long long quota = strtoll(cpuMax, &end, 10);
    if (end == cpuMax || *end != ' ' || quota <= 0) return 0;
    const char *at = end + 1;
    long long period = strtoll(at, &end, 10);
    if (end == at || period <= 0) return 0;
    long long cpus = (quota + period - 1) / period;
    return cpus > 4096 ? 4096 : (int)cpus;
}

/* The smallest quota on the way from this process's group up to the root: a parent's limit
 * holds for every group below it. 0 for none. */
static int groupLimit(const char *cgroupFile, const char *cgroupRoot) {
    char membership[4096];
    if (!readSmallFile(cgroupFile, membership, sizeof membership)) return 0;
    /* The unified hierarchy's line is "0::PATH". */
    const char *line = membership;
    while (line && strncmp(line, "0::", 3) != 0) {
        line = strchr(line, '\n');
        if (line) line++;
    }
    if (!line) return 0;
    char group[4096];
    size_t rootLength = strlen(cgroupRoot);
    const char *path = line + 3;
    size_t pathLength = strcspn(path, "\n");
    if (path[0] != '/' || rootLength + pathLength + sizeof "/cpu.max" > sizeof group) return 0;
    memcpy(group, cgroupRoot, rootLength);
    memcpy(group + rootLength, path, pathLength);
    size_t length = rootLength + pathLength;
    while (length > rootLength && group[length - 1] == '/') length--;
    int limit = 0;
    for (;;) {
        char cpuMax[128];
        memcpy(group + length, "/cpu.max", sizeof "/cpu.max");
        if (readSmallFile(group, cpuMax, sizeof cpuMax)) {
            int cpus = quotaCpus(cpuMax);
            if (cpus > 0 && (limit == 0 || cpus < limit)) limit = cpus;
        }
        if (length <= rootLength) break;
        while (length > rootLength && group[length - 1] != '/') length--;
        while (length > rootLength && group[length - 1] == '/') length--;
    }
    return limit;
}

int usable_cpus_from(const char *cgroupFile, const char *cgroupRoot) {
    int cpus = affinityCount();
    int limit = groupLimit(cgroupFile, cgroupRoot);
    return limit > 0 && limit < cpus ? limit : cpus;
}

int usable_cpus(void) { return usable_cpus_from("/proc/self/cgroup", "/sys/fs/cgroup"); }

int usable_cpus_within(int most) {
    int cpus = usable_cpus();
    return most > 0 && most < cpus ? most : cpus;
}

int threads_for(long items, long perThread, int cpus) {
    if (perThread < 1) perThread = 1;
    if (items <= perThread || cpus <= 1) return 1;
    long n = items / perThread;
    return n < cpus ? (int)n : cpus;
}
