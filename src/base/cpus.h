/* How many threads the parts that compute in parallel may use: the processors this process
 * is given, not the ones the machine has. */
#ifndef ZUB_CPUS_H
#define ZUB_CPUS_H

/* The processors this process may run on (its affinity mask), lowered to a CPU quota of its
 * control group where one is set; at least 1. Asks the kernel on every call: callers ask
 * only once they know the work is big enough to share. */
int usable_cpus(void);
/* usable_cpus, at most most when that is above 0 (a setting's limit). */
int usable_cpus_within(int most);

/* The same with the control-group membership read from cgroupFile (as /proc/self/cgroup
 * reads) and the unified hierarchy mounted at cgroupRoot. An unreadable or odd file sets
 * no limit. */
int usable_cpus_from(const char *cgroupFile, const char *cgroupRoot);

/* Threads for work of items pieces when each thread should have at least perThread of them:
 * 1 (nothing started) at perThread or fewer, never more than cpus. */
int threads_for(long items, long perThread, int cpus);

#endif
