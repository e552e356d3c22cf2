// zub on a pseudo-terminal. Terminals that the full-screen views cannot use (type dumb,
// unknown or unset): the chooser falls back to the numbered list on the terminal, with its
// warning on standard error unless the terminal is a known line terminal (dumb); the browser
// says that it needs a terminal. Names holding
// control bytes: shown escaped on the terminal, byte for byte through a pipe.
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
 * output processing, so the bytes arrive as written) and standard error on a pipe, or on the
 * terminal too with errOnTty. Once the terminal shows waitFor, answer is typed. Gives up after
 * ten seconds. */
TtyResult runOnTty(const ZubHome &h, const std::vector<std::string> &args,
                   const std::string &waitFor, const std::string &answer, bool errOnTty = false) {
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
        dup2(errOnTty ? slave : errpipe[1], 2);
        for (int fd : {slave, master, errpipe[0], errpipe[1]}) close(fd);
        if (chdir(h.home.c_str()) != 0) _exit(126);
        std::vector<std::string> argv{ZUB_BINARY};
        argv.insert(argv.end(), args.begin(), args.end());
        exec_program(argv, h.env);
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
    /* A terminal known to write only lines is a normal place for the list: no warning. */
    const struct {
        const char *type;
        std::string err;
    } cases[] = {
        {"dumb", ""},
        {"zub-no-such-terminal", kWarning},
        {"", kWarning},
        {nullptr, kWarning},
    };
    for (const auto &c : cases) {
        const char *type = c.type;
        std::string label = type ? "TERM=" + std::string(type) : "TERM unset";
        term(type);
        TtyResult r = runOnTty(h, {"src"}, kPrompt, "2\n");
        EXPECT_EQ(r.err, c.err) << label;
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
    EXPECT_EQ(r.err, "");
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

/* The text with every "@PATH@" (the directory holding control bytes), "@NAME@" (its last
 * component) and "@DOS@" (the path with backslashes, as -j quotes it) filled in. */
std::string fill(std::string text, const std::string &path, const std::string &name) {
    std::string dos = path;
    for (char &c : dos)
        if (c == '/') c = '\\';
    for (const auto &kv :
         {std::make_pair(std::string("@PATH@"), path), std::make_pair(std::string("@NAME@"), name),
          std::make_pair(std::string("@DOS@"), dos)}) {
        for (size_t at; (at = text.find(kv.first)) != std::string::npos;)
            text.replace(at, kv.first.size(), kv.second);
    }
    return text;
}

/* The first byte that a terminal would act on or that is not plain ASCII, or npos. */
size_t firstRawByte(const std::string &screen) {
    for (size_t i = 0; i < screen.size(); i++) {
        unsigned char c = (unsigned char)screen[i];
        if ((c < 0x20 && c != '\n') || c >= 0x7f) return i;
    }
    return std::string::npos;
}

struct NameCase {
    const char *label;
    std::vector<std::string> args;
    std::string answer; /* typed at the prompt */
    std::string want;   /* a line of the output */
    bool onStderr;
};

// A directory whose name would retitle the terminal, ring, and (on an 8-bit terminal) clear
// it: on the terminal every place that prints a name shows it escaped and no such byte
// arrives; through a pipe the same places print its bytes.
TEST(TerminalNames, ControlBytesAreEscapedOnTheTerminalOnly) {
    const std::string evil = "x\033]0;owned\007\001\177\233";
    const std::string evilShown = "x\\033]0;owned\\007\\001\\177\\233";
    const std::vector<NameCase> cases = {
        {"-od matches", {"-od", "src"}, "", "@PATH@/src\n", false},
        {"-gd dump", {"-gd"}, "", "`- @NAME@ -+- gone \n", false},
        {"numbered list", {"-o", "src"}, "2\n", "\n2  @PATH@/src\n", false},
        {"arrow after the list", {"-o", "src"}, "2\n", kPrompt + "-> @PATH@/src\n", false},
        {"stack listing", {"-o", "="}, "2\n", "\n 2 @PATH@/src\n", false},
        {"-od stack", {"-od", "="}, "", "\n@PATH@/src\n", false},
        {"direct arrow", {"@PATH@/src"}, "", "-> @PATH@/src\n", false},
        {"-od direct", {"-od", "@PATH@/src"}, "", "@PATH@/src\n", false},
        {"-j line", {"-j", "@PATH@/src"}, "", "\"@DOS@\\src\"\n", false},
        {"cannot change", {"gone"}, "", "Zub: Cannot change to @PATH@/gone\n", false},
        {"message on stderr",
         {"-G", "@PATH@", "@PATH@/src"},
         "",
         "Zub: error: Write access to file @PATH@/zubgo.cmd denied.\n",
         true},
    };
    struct Locale {
        const char *name, *extra, *extraShown;
    };
    // Only a UTF-8 locale makes a byte invalid: 0xff is shown as it is in C.
    for (const Locale &loc : {Locale{"C", "", ""}, Locale{"en_US.UTF-8", "\xff", "\\377"}}) {
        if (!setlocale(LC_ALL, loc.name)) continue;
        setlocale(LC_ALL, "C");
        for (const NameCase &c : cases) {
            std::string label = std::string(c.label) + " in " + loc.name;
            ZubHome h;
            h.env["LC_ALL"] = loc.name;
            std::string name = evil + loc.extra, shown = evilShown + loc.extraShown;
            std::string bad = h.home + "/" + name, good = h.home + "/one/src";
            make_dirs(bad + "/src");
            make_dirs(good);
            /* Both runs begin from these files: a change or a failed one rewrites them. */
            auto files = [&] {
                write_file(h.file("treedata.zub"), good + "\n" + bad + "/src\n" + bad + "/gone\n");
                write_file(h.file("stack.zub"), "1 0\n" + good + "\n" + bad + "/src\n");
            };
            // A go script there cannot be written: a directory stands at its name.
            make_dirs(bad + "/zubgo.cmd");
            std::vector<std::string> args;
            for (const std::string &a : c.args) args.push_back(fill(a, bad, name));

            files();
            TtyResult t =
                runOnTty(h, args, c.answer.empty() ? "" : "choose one", c.answer, c.onStderr);
            EXPECT_EQ(firstRawByte(t.screen), std::string::npos) << label << ":\n" << t.screen;
            EXPECT_NE(t.screen.find(fill(c.want, h.home + "/" + shown, shown)), std::string::npos)
                << label << ":\n"
                << t.screen;

            files();
            RunResult p = h.run(args, c.answer);
            const std::string &piped = c.onStderr ? p.err : p.out;
            EXPECT_NE(piped.find(fill(c.want, bad, name)), std::string::npos) << label << ":\n"
                                                                              << piped;
        }
    }
}

/* The bar that joins a name's later children stands under the "+" after it on the
 * terminal, where its control bytes take four columns each in every locale; through a pipe
 * in the C locale the name keeps its bytes and the bars their place by bytes. */
TEST(TerminalNames, DumpBarsStayAlignedUnderAnEscapedName) {
    const std::string name = "a\001\033b";
    for (const char *loc : {"C", "en_US.UTF-8"}) {
        if (!setlocale(LC_ALL, loc)) continue;
        setlocale(LC_ALL, "C");
        ZubHome h;
        h.env["LC_ALL"] = loc;
        std::string dir = h.home + "/" + name;
        write_file(h.file("treedata.zub"), dir + "/one\n" + dir + "/two\n");
        struct {
            std::string label, out, shownName;
        } runs[] = {
            {"terminal", runOnTty(h, {"-gd"}, "", "").screen, "a\\001\\033b"},
            {"pipe", h.run({"-gd"}).out, name},
        };
        for (const auto &r : runs) {
            std::string label = r.label + " in " + loc;
            if (r.label == "pipe" && std::string(loc) != "C") continue;
            std::string cell = " " + r.shownName + " -+- one \n";
            size_t at = r.out.find(cell);
            ASSERT_NE(at, std::string::npos) << label << ":\n" << r.out;
            size_t lineStart = r.out.rfind('\n', at) + 1;
            size_t plus = at + cell.find('+') - lineStart;
            std::string next = r.out.substr(at + cell.size());
            next = next.substr(0, next.find('\n'));
            EXPECT_EQ(next, std::string(plus, ' ') + "`- two ") << label << ":\n" << r.out;
        }
    }
}

}  // namespace
