// The key loop both full-screen views run, on a curses screen that reads keys from a pipe.
#include "screens/terminal.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

namespace {

/* A screen that writes down what the loop asks of it: "k<key>", "draw", "help", "resize".
 * '?' asks for the help, Enter finishes. */
struct Recorder {
    std::string calls;
    static Recorder *of(void *state) { return (Recorder *)state; }
    static int key(void *state, int key) {
        of(state)->calls += std::string("k") + (char)key + " ";
        if (key == '?') return TERM_KEY_HELP;
        return key == '\r' ? TERM_KEY_FINISH : TERM_KEY_REDRAW;
    }
    static void draw(void *state) { of(state)->calls += "draw "; }
    static int help(void *state) {
        of(state)->calls += "help ";
        return wgetch(stdscr);  // the key that ends the help is not passed on
    }
    static void resize(void *state) { of(state)->calls += "resize "; }
};

/* Runs the loop over the bytes of input, the write end closed after them; the loop's answer
 * and the calls it made. */
std::pair<int, std::string> loopOver(const std::string &input, int pushResize = 0) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    EXPECT_EQ(write(fds[1], input.data(), input.size()), (ssize_t)input.size());
    close(fds[1]);
    setenv("TERM", "xterm", 1);
    FILE *out = fopen("/dev/null", "w");
    FILE *in = fdopen(fds[0], "r");
    SCREEN *screen = newterm(nullptr, out, in);
    raw();
    noecho();
    nonl();
    if (pushResize) ungetch(KEY_RESIZE);
    Recorder r;
    const zub_screen s = {&r, Recorder::key, Recorder::draw, Recorder::help, Recorder::resize};
    int answer = termKeyLoop(&s);
    endwin();
    delscreen(screen);
    fclose(out);
    fclose(in);
    return {answer, r.calls};
}

TEST(KeyLoop, EachKeyIsDrawnHelpTakesItsOwnKeyAndEnterFinishes) {
    auto [answer, calls] = loopOver("a?x\rb");
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(calls, "ka draw k? help draw k\r draw ");
}

TEST(KeyLoop, ReadsThatKeepFailingMeanTheTerminalIsGone) {
    auto [answer, calls] = loopOver("ab");
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(calls, "ka draw kb draw ");
}

// Following a size pushes KEY_RESIZE back into the input: at the size the windows have, it
// is neither a key nor a reason to rebuild.
TEST(KeyLoop, AResizeKeyAtTheSameSizeIsSkipped) {
    auto [answer, calls] = loopOver("a\r", 1);
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(calls, "ka draw k\r draw ");
}

}  // namespace
