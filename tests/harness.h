/* Test helpers: a fresh temporary home, running the built zub in it, reading files. */
#ifndef ZUB_TEST_HARNESS_H
#define ZUB_TEST_HARNESS_H

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace zubtest {

inline std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline bool file_exists(const std::string &path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

inline void write_file(const std::string &path, const std::string &data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << data;
    if (!out) throw std::runtime_error("cannot write " + path);
}

/* Names in a directory other than "." and "..", in the order it lists them. */
inline std::vector<std::string> dir_entries(const std::string &dir) {
    std::vector<std::string> out;
    DIR *d = opendir(dir.c_str());
    if (!d) return out;
    while (struct dirent *e = readdir(d)) {
        std::string name = e->d_name;
        if (name != "." && name != "..") out.push_back(name);
    }
    closedir(d);
    return out;
}

inline void make_dirs(const std::string &path) {
    std::string cur;
    std::stringstream ss(path);
    std::string part;
    if (!path.empty() && path[0] == '/') cur = "/";
    while (std::getline(ss, part, '/')) {
        if (part.empty()) continue;
        cur += part + "/";
        mkdir(cur.c_str(), 0777);
    }
}

inline void remove_tree(const std::string &path) {
    if (path.size() < 6) return;
    pid_t pid = fork();
    if (pid == 0) {
        // Directories made unreadable by a test must not survive it.
        execlp("sh", "sh", "-c", "chmod -R u+rwx \"$1\" 2>/dev/null; rm -rf \"$1\"", "sh",
               path.c_str(), (char *)nullptr);
        _exit(127);
    }
    int st;
    waitpid(pid, &st, 0);
}

/* A fresh directory that is removed with everything in it when the object goes. */
struct TempDir {
    std::string path;
    TempDir() {
        const char *base = getenv("TMPDIR");
        std::string tmpl = std::string(base && *base ? base : "/tmp") + "/zubtest.XXXXXX";
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
        // The real path, so that the current directory read back by zub compares equal.
        char *real = realpath(buf.data(), nullptr);
        path = real;
        free(real);
    }
    ~TempDir() { remove_tree(path); }
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    std::string operator/(const std::string &rel) const { return path + "/" + rel; }
};

struct RunResult {
    std::string out;
    std::string err;
    int status = -1; /* exit status, or 128 + signal */
};

/* In a child after fork: replaces it by the program with exactly the environment given
 * (PATH is added when absent); exit status 127 when it cannot be started. */
[[noreturn]] inline void exec_program(const std::vector<std::string> &argv,
                                      const std::map<std::string, std::string> &env) {
    std::vector<std::string> envs;
    bool havePath = false;
    for (auto &kv : env) {
        envs.push_back(kv.first + "=" + kv.second);
        if (kv.first == "PATH") havePath = true;
    }
    if (!havePath) envs.push_back("PATH=/usr/local/bin:/usr/bin:/bin");
    std::vector<char *> cenv, cargv;
    for (auto &s : envs) cenv.push_back(const_cast<char *>(s.c_str()));
    cenv.push_back(nullptr);
    for (auto &s : argv) cargv.push_back(const_cast<char *>(s.c_str()));
    cargv.push_back(nullptr);
    execve(cargv[0], cargv.data(), cenv.data());
    _exit(127);
}

/* Runs a program with exactly the environment given (PATH is added when absent), in cwd,
 * feeding input on standard input. */
inline RunResult run_program(const std::vector<std::string> &argv,
                             const std::map<std::string, std::string> &env,
                             const std::string &input = "", const std::string &cwd = "") {
    int inpipe[2], outpipe[2], errpipe[2];
    if (pipe(inpipe) || pipe(outpipe) || pipe(errpipe)) throw std::runtime_error("pipe");
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork");
    if (pid == 0) {
        dup2(inpipe[0], 0);
        dup2(outpipe[1], 1);
        dup2(errpipe[1], 2);
        for (int fd : {inpipe[0], inpipe[1], outpipe[0], outpipe[1], errpipe[0], errpipe[1]})
            close(fd);
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
        exec_program(argv, env);
    }
    close(inpipe[0]);
    close(outpipe[1]);
    close(errpipe[1]);
    signal(SIGPIPE, SIG_IGN);
    size_t written = 0;
    int infd = inpipe[1];
    if (input.empty()) {
        close(infd);
        infd = -1;
    } else {
        fcntl(infd, F_SETFL, O_NONBLOCK);
    }
    RunResult r;
    int outfd = outpipe[0], errfd = errpipe[0];
    while (outfd >= 0 || errfd >= 0) {
        struct pollfd fds[3];
        int n = 0;
        if (outfd >= 0) fds[n++] = {outfd, POLLIN, 0};
        if (errfd >= 0) fds[n++] = {errfd, POLLIN, 0};
        if (infd >= 0) fds[n++] = {infd, POLLOUT, 0};
        if (poll(fds, n, -1) < 0) continue;
        for (int i = 0; i < n; i++) {
            if (!fds[i].revents) continue;
            if (fds[i].fd == infd) {
                ssize_t w = write(infd, input.data() + written, input.size() - written);
                if (w > 0) written += w;
                if (w < 0 || written == input.size()) {
                    close(infd);
                    infd = -1;
                }
                continue;
            }
            char buf[65536];
            ssize_t got = read(fds[i].fd, buf, sizeof buf);
            if (got <= 0) {
                close(fds[i].fd);
                (fds[i].fd == outfd ? outfd : errfd) = -1;
            } else {
                (fds[i].fd == outfd ? r.out : r.err).append(buf, got);
            }
        }
    }
    if (infd >= 0) close(infd);
    int st = 0;
    waitpid(pid, &st, 0);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    return r;
}

/* A hermetic home for running zub: HOME and TMPDIR inside a fresh directory, LC_ALL=C,
 * no ZUB* variables, no terminal type. Tests add or remove variables in env. */
struct ZubHome {
    TempDir dir;
    std::string home;
    std::map<std::string, std::string> env;
    ZubHome() {
        home = dir.path + "/home";
        make_dirs(home);
        make_dirs(dir.path + "/tmp");
        env["HOME"] = home;
        env["TMPDIR"] = dir.path + "/tmp";
        env["LC_ALL"] = "C";
        env["PATH"] = "/usr/local/bin:/usr/bin:/bin";
        // A sanitizer build's settings reach the program under test too.
        for (const char *name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
            if (const char *value = getenv(name)) env[name] = value;
    }
    std::string file(const std::string &name) const { return home + "/" + name; }
    std::string go() const { return read_file(file("zubgo.cmd")); }
    RunResult run(const std::vector<std::string> &args, const std::string &input = "",
                  const std::string &cwd = "") const {
        std::vector<std::string> argv{ZUB_BINARY};
        argv.insert(argv.end(), args.begin(), args.end());
        return run_program(argv, env, input, cwd.empty() ? home : cwd);
    }
};

/* A home with a tree file listing directories made under data. */
struct TreeHome : ZubHome {
    std::string data = dir.path + "/d";
    void tree(const std::vector<std::string> &names) {
        std::string lines;
        for (auto &name : names) {
            make_dirs(data + "/" + name);
            lines += data + "/" + name + "\n";
        }
        write_file(file("treedata.zub"), lines);
    }
};

/* The words that run a program as the user uid (and its group), with no other groups:
 * root's tests act as an ordinary victim or as an attacker. No passwd entry is needed. */
inline std::vector<std::string> as_user(int uid) {
    std::string id = std::to_string(uid);
    return {"/usr/bin/setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups"};
}

/* Runs check(value) with the kernel's protection of sticky directories open to all
 * (fs.protected_symlinks and fs.protected_regular) off ("0") and on ("1"), and puts the
 * settings back after. Where they cannot be set (not root, a read-only /proc), check runs
 * once with the settings as they are (value ""). */
template <typename Check>
void with_sticky_protection_off_and_on(Check check) {
    const std::string names[] = {"/proc/sys/fs/protected_symlinks",
                                 "/proc/sys/fs/protected_regular"};
    std::string saved[2];
    bool settable = geteuid() == 0;
    for (int i = 0; i < 2; i++) {
        saved[i] = read_file(names[i]);
        settable = settable && !saved[i].empty() && access(names[i].c_str(), W_OK) == 0;
    }
    if (!settable) {
        check(std::string());
        return;
    }
    auto put = [&](const std::string *values) {
        for (int i = 0; i < 2; i++) {
            std::ofstream out(names[i]);
            out << values[i];
        }
    };
    for (const std::string value : {"0", "1"}) {
        const std::string both[2] = {value + "\n", value + "\n"};
        put(both);
        check(value);
        put(saved);
    }
}

// The go script that sends the shell to path: backslashes for slashes, '%' doubled, in
// double quotes.
inline std::string go_quoted(const std::string &path) {
    std::string q = "\"";
    for (char c : path) {
        if (c == '/')
            q += '\\';
        else if (c == '%')
            q += "%%";
        else
            q += c;
    }
    return q + "\"";
}

inline std::string cd_script(const std::string &path) {
    return "@echo off\ncd " + go_quoted(path) + "\n";
}

// What a run whose fragment arg finds nothing says on standard error.
inline std::string no_match(const std::string &arg) {
    return "Zub: No directory found matching " + arg +
           "\nZub: Perhaps you need to rescan the disk or path is banned.\n";
}

}  // namespace zubtest

#endif
