/* Helpers for tests that walk and edit real directory trees: the process's current
 * directory and environment put back afterwards, captured output, files as lines. */
#ifndef ZUB_TEST_TREEFS_H
#define ZUB_TEST_TREEFS_H

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/zubdir.h"
#include "harness.h"

namespace treefs {

inline std::string cwd() {
    char buffer[4096];
    return getcwd(buffer, sizeof buffer) ? buffer : "";
}

/* Puts back the current directory and the variables named. */
struct Restore {
    int fd;
    std::map<std::string, std::pair<bool, std::string>> saved;
    explicit Restore(std::vector<std::string> vars) : fd(open(".", O_PATH | O_DIRECTORY)) {
        for (const auto &var : vars) {
            const char *value = getenv(var.c_str());
            saved[var] = {value != nullptr, value ? value : ""};
        }
    }
    ~Restore() {
        if (fchdir(fd) != 0) ADD_FAILURE() << "cannot return to the start directory";
        close(fd);
        for (const auto &kv : saved) {
            if (kv.second.first)
                setenv(kv.first.c_str(), kv.second.second.c_str(), 1);
            else
                unsetenv(kv.first.c_str());
        }
    }
};

inline void setOrUnset(const char *var, const char *value) {
    if (value)
        setenv(var, value, 1);
    else
        unsetenv(var);
}

struct Output {
    std::string out, err;
};

/* Runs body with standard output and error captured. */
template <typename Body>
Output capture(Body body) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    body();
    fflush(stdout);
    fflush(stderr);
    Output o;
    o.out = testing::internal::GetCapturedStdout();
    o.err = testing::internal::GetCapturedStderr();
    return o;
}

/* The lines of a file, each without its '\n'; a last line without one is kept. */
inline std::vector<std::string> lines(const std::string &path) {
    std::vector<std::string> out;
    std::stringstream ss(zubtest::read_file(path));
    std::string line;
    while (std::getline(ss, line)) out.push_back(line);
    return out;
}

/* Runs body while files may grow to at most limit bytes: writes beyond it fail, as on a
 * full disk, even for root. */
template <typename Body>
void withFileSizeLimit(rlim_t limit, Body body) {
    struct rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    struct rlimit small = old;
    small.rlim_cur = limit;
    void (*previous)(int) = signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    body();
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, previous);
}

}  // namespace treefs

#endif
