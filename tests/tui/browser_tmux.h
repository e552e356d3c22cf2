/* A private tmux server for one browser test: its own -L socket, no configuration, a fixed
 * size; the screen is polled for a marker with a timeout. Only this server is killed. */
#ifndef ZUB_TEST_BROWSER_TMUX_H
#define ZUB_TEST_BROWSER_TMUX_H

#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "harness.h"

struct BrowserTmux {
    std::string socket;
    std::map<std::string, std::string> env;

    BrowserTmux(const std::string &command, int width, int height) {
        static int serial;
        socket = "zubgfx" + std::to_string(getpid()) + "_" + std::to_string(serial++);
        env["PATH"] = "/usr/local/bin:/usr/bin:/bin";
        env["TERM"] = "xterm";
        tmux({"new-session", "-d", "-x", std::to_string(width), "-y", std::to_string(height),
              command});
    }
    ~BrowserTmux() { tmux({"kill-server"}); }
    BrowserTmux(const BrowserTmux &) = delete;
    BrowserTmux &operator=(const BrowserTmux &) = delete;

    zubtest::RunResult tmux(std::vector<std::string> args) {
        std::vector<std::string> argv{"/usr/bin/tmux", "-L", socket, "-f", "/dev/null"};
        argv.insert(argv.end(), args.begin(), args.end());
        return zubtest::run_program(argv, env);
    }
    std::string screen() { return tmux({"capture-pane", "-p"}).out; }
    /* Keys as tmux names them ("Enter", "Escape", "C-c") or literal text with -l. */
    void keys(const std::string &k) { tmux({"send-keys", k}); }
    void text(const std::string &t) { tmux({"send-keys", "-l", t}); }
    /* Polls the screen until it holds marker; false after timeoutMs. */
    bool waitFor(const std::string &marker, int timeoutMs = 10000) {
        struct timespec pause = {0, 20 * 1000 * 1000};
        for (int waited = 0; waited < timeoutMs; waited += 20) {
            if (screen().find(marker) != std::string::npos) return true;
            nanosleep(&pause, nullptr);
        }
        return false;
    }
    /* The screen row, trailing blanks removed. */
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

#endif
