/* Names printed on a stream: the visible form on a terminal only, the bytes elsewhere. */
#include "base/showname.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <locale.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <string>

namespace {

/* Everything that arrives at fd until it stays quiet for a fifth of a second (a
 * pseudo-terminal passes data on a little later) or reaches its end. */
std::string drain(int fd) {
    std::string got;
    char buf[512];
    struct pollfd p = {fd, POLLIN, 0};
    while (poll(&p, 1, 200) > 0) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, (size_t)n);
    }
    return got;
}

/* A pseudo-terminal whose slave end is open as a stream; the master reads what arrived. */
struct Pty {
    int master = -1;
    FILE *slave = nullptr;
    Pty() {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
        int fd = open(ptsname(master), O_RDWR | O_NOCTTY);
        if (fd < 0) return;
        struct termios mode;
        tcgetattr(fd, &mode);
        mode.c_oflag &= ~OPOST;  // the bytes arrive as written
        tcsetattr(fd, TCSANOW, &mode);
        slave = fdopen(fd, "w");
    }
    ~Pty() {
        if (slave) fclose(slave);
        if (master >= 0) close(master);
    }
};

const char kName[] = "/tmp/a\033]0;owned\007b";
const char kShown[] = "/tmp/a\\033]0;owned\\007b";

TEST(ShowName, ThroughAPipeTheNameIsItsBytes) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    FILE *out = fdopen(fds[1], "w");
    EXPECT_FALSE(showname_terminal(out));
    EXPECT_EQ(showname(out, kName), kName);  // the same pointer: nothing copied
    EXPECT_STREQ(showname(out, nullptr), "");
    std::string line = std::string("x\0y\033", 4);
    showname_line(out, line.data(), line.size(), showname_terminal(out));
    fclose(out);
    EXPECT_EQ(drain(fds[0]), line + "\n");
    close(fds[0]);
}

TEST(ShowName, OnATerminalInEveryLocaleNoControlByteArrives) {
    Pty pty;
    if (!pty.slave) GTEST_SKIP() << "no pseudo-terminal";
    std::string saved = setlocale(LC_CTYPE, nullptr);
    for (const char *locale : {"C", "en_US.UTF-8"}) {
        if (!setlocale(LC_CTYPE, locale)) continue;
        EXPECT_TRUE(showname_terminal(pty.slave));
        /* Two names in one message: the first result stays valid for the second call. */
        const char *first = showname(pty.slave, kName);
        const char *second = showname(pty.slave,
                                      "/x\x9b"
                                      "2J");
        EXPECT_STREQ(first, kShown) << locale;
        EXPECT_STREQ(second, "/x\\2332J") << locale;
        /* A line longer than any buffer so far is written whole, with a real line break. */
        std::string longLine(3000, 'a');
        longLine += "\033[2J";
        showname_line(pty.slave, longLine.data(), longLine.size(), 1);
        fflush(pty.slave);
        EXPECT_EQ(drain(pty.master), std::string(3000, 'a') + "\\033[2J\n") << locale;
    }
    setlocale(LC_CTYPE, saved.c_str());
}

}  // namespace
