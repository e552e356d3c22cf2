// Terminals that the full-screen views cannot use: zub runs on a pseudo-terminal whose type
// is dumb, unknown or unset. The chooser falls back to the numbered list on the terminal with
// only its own warning on standard error; the browser says that it needs a terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include "harness.h"

using namespace zubtest;

namespace {

struct TtyResult {
    std::string screen; /* all that reached the terminal */
    std::string err;    /* standard error, kept off the terminal */
    int status = -1;
};

/* Runs zub with standard input and output on a fresh pseudo-terminal of 80 x 24 (no echo, no
 * output processing, so the bytes arrive as written) and standard error on a pipe. Once the
 * terminal shows waitFor, answer is typed. Gives up after ten seconds. */
TtyResult runOnTty(const ZubHome &h, const std::vector<std::string> &args,
                   const std::string &waitFor, const std::string &answer) {
    TtyResult r;
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        ADD_FAILURE() << "no pseudo-terminal";
        return r;
    }
    std::string slaveName = ptsname(master);
    int errpipe[2];
    if (pipe(errpipe) != 0) throw std::runtime_error("pipe");
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork");
    if (pid == 0) {
        setsid();
        int slave = open(slaveName.c_str(), O_RDWR);
        if (slave < 0) _exit(126);
        struct termios mode;
        tcgetattr(slave, &mode);
        mode.c_lflag &= ~(ECHO | ECHONL);
        mode.c_oflag &= ~OPOST;
        tcsetattr(slave, TCSANOW, &mode);
        struct winsize size = {24, 80, 0, 0};
        ioctl(slave, TIOCSWINSZ, &size);
        dup2(slave, 0);
        dup2(slave, 1);
        dup2(errpipe[1], 2);
        for (int fd : {slave, master, errpipe[0], errpipe[1]}) close(fd);
        if (chdir(h.home.c_str()) != 0) _exit(126);
        std::vector<std::string> envs;
        for (auto &kv : h.env) envs.push_back(kv.first + "=" + kv.second);
        std::vector<char *> cenv, cargv;
        for (auto &s : envs) cenv.push_back(const_cast<char *>(s.c_str()));
        cenv.push_back(nullptr);
        std::vector<std::string> argv{ZUB_BINARY};
        argv.insert(argv.end(), args.begin(), args.end());
        for (auto &s : argv) cargv.push_back(const_cast<char *>(s.c_str()));
        cargv.push_back(nullptr);
        execve(cargv[0], cargv.data(), cenv.data());
        _exit(127);
    }
    close(errpipe[1]);
    int errfd = errpipe[0];
    bool answered = waitFor.empty();
    time_t deadline = time(nullptr) + 10;
    while ((master >= 0 || errfd >= 0) && time(nullptr) < deadline) {
        struct pollfd fds[2];
        int n = 0;
        if (master >= 0) fds[n++] = {master, POLLIN, 0};
        if (errfd >= 0) fds[n++] = {errfd, POLLIN, 0};
        if (poll(fds, n, 100) <= 0) continue;
        for (int i = 0; i < n; i++) {
            if (!fds[i].revents) continue;
            char buf[4096];
            ssize_t got = read(fds[i].fd, buf, sizeof buf);
            if (got <= 0) {  // EIO on the master once the program has closed the terminal
                close(fds[i].fd);
                (fds[i].fd == master ? master : errfd) = -1;
                continue;
            }
            (fds[i].fd == master ? r.screen : r.err).append(buf, got);
        }
        if (!answered && r.screen.find(waitFor) != std::string::npos) {
            answered = true;
            if (write(master, answer.data(), answer.size()) != (ssize_t)answer.size())
                ADD_FAILURE() << "could not type the answer";
        }
    }
    if (master >= 0) close(master);
    if (errfd >= 0) close(errfd);
    if (time(nullptr) >= deadline) {
        kill(pid, SIGKILL);
        ADD_FAILURE() << "timed out; the terminal showed:\n" << r.screen;
    }
    int st = 0;
    waitpid(pid, &st, 0);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    return r;
}

const std::string kPrompt = "Please choose one (<Enter> to abort): ";
const std::string kWarning =
    "Zub: warning: Error opening terminal, falling back to stdout interface.\n";

class UnusableTerminal : public ::testing::Test {
   protected:
    ZubHome h;
    std::string a, b;
    void SetUp() override {
        a = h.home + "/one/src";
        b = h.home + "/two/src";
        make_dirs(a);
        make_dirs(b);
        write_file(h.file("treedata.zub"), a + "\n" + b + "\n");
    }
    /* TERM as given; NULL leaves it unset. */
    void term(const char *type) {
        if (type)
            h.env["TERM"] = type;
        else
            h.env.erase("TERM");
    }
};

TEST_F(UnusableTerminal, ChooserFallsBackToTheNumberedList) {
    for (const char *type : {"dumb", "zub-no-such-terminal", "", (const char *)nullptr}) {
        std::string label = type ? "TERM=" + std::string(type) : "TERM unset";
        term(type);
        TtyResult r = runOnTty(h, {"src"}, kPrompt, "2\n");
        EXPECT_EQ(r.err, kWarning) << label;
        EXPECT_EQ(r.screen, "1  " + a + "\n2  " + b + "\n\nPerfect match for 2 directories.\n" +
                                kPrompt + "-> " + b + "\n")
            << label;
        std::string go = b;
        for (char &c : go)
            if (c == '/') c = '\\';
        EXPECT_EQ(h.go(), "@echo off\ncd \"" + go + "\"\n") << label;
        EXPECT_EQ(r.status, 0) << label;
    }
}

TEST_F(UnusableTerminal, StackChooserFallsBackToo) {
    write_file(h.file("stack.zub"), "1 0\n" + a + "\n" + b + "\n");
    term("dumb");
    TtyResult r = runOnTty(h, {"="}, kPrompt, "1\n");
    EXPECT_EQ(r.err, kWarning);
    EXPECT_EQ(r.screen, " 1 " + a + " *\n 2 " + b + "\n\n" + kPrompt + "-> " + a + "\n");
}

TEST_F(UnusableTerminal, BrowserSaysItNeedsATerminal) {
    for (const char *type : {"dumb", "zub-no-such-terminal", (const char *)nullptr}) {
        std::string label = type ? "TERM=" + std::string(type) : "TERM unset";
        term(type);
        TtyResult r = runOnTty(h, {"-g"}, "", "");
        EXPECT_EQ(r.err, "Zub: error: the tree browser needs a full-screen terminal.\n") << label;
        EXPECT_EQ(r.screen, "") << label;
        EXPECT_EQ(h.go(), "\n") << label;
    }
}

TEST_F(UnusableTerminal, BrowserMessageInGerman) {
    if (!setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
    setlocale(LC_ALL, "C");
    h.env["LC_ALL"] = "de_DE.UTF-8";
    h.env["ZUBLOCALEDIR"] = ZUB_BUILD_LOCALEDIR;
    term("dumb");
    TtyResult r = runOnTty(h, {"-g"}, "", "");
    EXPECT_EQ(r.err, "Zub: Fehler: Die Baumansicht braucht ein vollbildf\xc3\xa4higes Terminal.\n");
}

}  // namespace
