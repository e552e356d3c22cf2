/* A private tmux server for one terminal test: its own -L socket, no configuration file, a
 * fixed size. Keys go in with send-keys; the screen is read with capture-pane and polled
 * for a marker with a timeout. Only the server started here is ever killed. */
#ifndef ZUB_TEST_TMUX_H
#define ZUB_TEST_TMUX_H

#include <gtest/gtest.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "harness.h"

namespace zubtest {

struct Tmux {
    std::string socket;
    std::map<std::string, std::string> env;

    /* Runs command (a shell command line) in a detached session of width x height. A
     * locale (such as en_US.UTF-8) is given to tmux itself, which draws and captures
     * multibyte characters only in a UTF-8 locale. */
    Tmux(const std::string &command, int width, int height, const std::string &locale = "") {
        static int serial;
        socket = "zubtest-" + std::to_string(getpid()) + "-" + std::to_string(serial++);
        env["PATH"] = "/usr/local/bin:/usr/bin:/bin";
        env["TERM"] = "screen";
        if (!locale.empty()) env["LC_ALL"] = locale;
        RunResult r = tmux({"new-session", "-d", "-x", std::to_string(width), "-y",
                            std::to_string(height), command});
        if (r.status != 0) ADD_FAILURE() << "tmux new-session failed: " << r.err;
    }
    ~Tmux() { tmux({"kill-server"}); }
    Tmux(const Tmux &) = delete;
    Tmux &operator=(const Tmux &) = delete;

    RunResult tmux(const std::vector<std::string> &args) {
        std::vector<std::string> argv{"/usr/bin/tmux", "-L", socket, "-f", "/dev/null"};
        argv.insert(argv.end(), args.begin(), args.end());
        return run_program(argv, env);
    }
    std::string screen() { return tmux({"capture-pane", "-p"}).out; }
    /* Keys as tmux names them ("Enter", "Escape", "C-c"), or literal text. */
    void keys(const std::string &k) { tmux({"send-keys", k}); }
    void text(const std::string &t) { tmux({"send-keys", "-l", t}); }
    void resize(int width, int height) {
        tmux({"resize-window", "-x", std::to_string(width), "-y", std::to_string(height)});
    }
    /* Polls the screen until it shows marker; on a timeout the failure names the marker
     * and shows the last screen. */
    ::testing::AssertionResult waitFor(const std::string &marker, int timeoutMs = 10000) {
        struct timespec pause = {0, 20 * 1000 * 1000};
        std::string last;
        for (int waited = 0; waited < timeoutMs; waited += 20) {
            last = screen();
            if (last.find(marker) != std::string::npos) return ::testing::AssertionSuccess();
            nanosleep(&pause, nullptr);
        }
        return ::testing::AssertionFailure()
               << "timed out after " << timeoutMs << " ms waiting for \"" << marker
               << "\"; the screen was:\n"
               << last;
    }
    /* One screen row, trailing blanks removed. */
    std::string row(int r) {
        std::string s = screen();
        size_t pos = 0;
        for (int i = 0; i < r && pos != std::string::npos; i++) {
            pos = s.find('\n', pos);
            if (pos != std::string::npos) pos++;
        }
        if (pos == std::string::npos) return "";
        std::string line = s.substr(pos, s.find('\n', pos) - pos);
        line.erase(line.find_last_not_of(' ') + 1);
        return line;
    }
};

/* The go script that changes to path. */
inline std::string goScript(std::string path) {
    for (char &c : path)
        if (c == '/') c = '\\';
    return "@echo off\ncd \"" + path + "\"\n";
}

/* zub with args, run in dir with only home's environment and terminal type term; when it
 * ends, done and its exit status are printed and the pane stays open. */
inline std::string zubCommand(const ZubHome &home, const std::string &dir, const std::string &term,
                              const std::string &args, const std::string &done) {
    std::string command = "cd '" + dir + "' && env -i";
    for (auto &kv : home.env) command += " '" + kv.first + "=" + kv.second + "'";
    return command + " TERM=" + term + " '" ZUB_BINARY "' " + args + "; echo " + done +
           "$?; sleep 600";
}

}  // namespace zubtest

#endif
