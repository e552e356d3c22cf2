/* Work shared among threads: one call per worker, the calling thread being worker 0. */
#ifndef ZUB_PARALLEL_H
#define ZUB_PARALLEL_H

#include <system_error>
#include <thread>
#include <vector>

/* Calls work(w) for every w below workers, at the same time, and returns when all are done.
 * A worker whose thread cannot be started runs on the calling thread after the others, so
 * work must not wait for another worker of the same call. */
template <typename Work>
void run_workers(int workers, const Work &work) {
    std::vector<std::thread> threads;
    int started = 1;
    for (; started < workers; started++) {
        try {
            threads.emplace_back(work, started);
        } catch (const std::system_error &) {
            break;
        }
    }
    work(0);
    for (std::thread &t : threads) t.join();
    for (int w = started; w < workers; w++) work(w);
}

#endif
