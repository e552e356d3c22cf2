/* Small helpers for the record tests: dumps captured as strings, contents as lists. */
#ifndef ZUB_TEST_RECORDTEST_H
#define ZUB_TEST_RECORDTEST_H

#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

/* Runs print(stream) on a memory stream and returns what it wrote. */
template <typename Print>
std::string captured(Print print) {
    char *data = NULL;
    size_t length = 0;
    FILE *stream = open_memstream(&data, &length);
    print(stream);
    fclose(stream);
    std::string text(data, length);
    free(data);
    return text;
}

/* Slots as strings, "NULL" for an empty slot. */
inline std::vector<std::string> slots(char **array, int size) {
    std::vector<std::string> out;
    for (int i = 0; i < size; i++) out.push_back(array[i] ? array[i] : "NULL");
    return out;
}

struct Exit {
    int status; /* exit status, or -1 when it did not exit normally */
    std::string stderrText;
};

/* Runs f in a child process and collects its exit status and everything it wrote to stderr. */
template <typename F>
Exit inChild(F f) {
    int fds[2];
    if (pipe(fds) != 0) return {-1, ""};
    fflush(NULL);
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], 2);
        f();
        _exit(0);
    }
    close(fds[1]);
    std::string text;
    char buffer[256];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) text.append(buffer, (size_t)n);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
}

inline std::string noSpace(const std::string &where) {
    return "\aZub: error in '" + where +
           "', no space left for allocation\nZub: Insufficient memory\n";
}

#endif
