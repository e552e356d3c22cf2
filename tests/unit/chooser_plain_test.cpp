// Ordering of candidate lists, the plain chooser and stack listing on standard output, the
// answer reader, and drawing into curses pads.
#include "screens/chooser_plain.h"

#include <gtest/gtest.h>
#include <locale.h>
#include <signal.h>
#include <stdio.h>
#include <stdio_ext.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/showtext.h"
#include "core/common.h"
#include "data/listorder.h"
#include "driver/choose.h"
#include "namesets.h"
#include "records/Text.h"
#include "screens/chooser_curses.h"
#include "screens/terminal.h"
#include "views/chooser.h"

namespace {

using zubtest::contents;
using zubtest::setOf;

// Standard input reads the given text (from a file, so it ends where the text ends).
void feedStdin(const std::string &text) {
    char name[] = "/tmp/zubdisplayXXXXXX";
    int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    ASSERT_EQ((ssize_t)text.size(), write(fd, text.data(), text.size()));
    close(fd);
    ASSERT_TRUE(freopen(name, "r", stdin));
    unlink(name);
}

struct Output {
    std::string out, err;
    int result;
};

// Runs a chooser call with the answer text on standard input, capturing both outputs.
template <typename F>
Output run(const std::string &input, F call) {
    feedStdin(input);
    Output o;
    fflush(stdout);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    o.result = call();
    fflush(stdout);
    o.out = testing::internal::GetCapturedStdout();
    o.err = testing::internal::GetCapturedStderr();
    return o;
}

// The collation as the test found it, set back when the test ends, however it ends.
struct CollationKept {
    std::string saved;
    CollationKept() {
        const char *before = setlocale(LC_COLLATE, NULL);
        saved = before ? before : "C";
    }
    ~CollationKept() { setlocale(LC_COLLATE, saved.c_str()); }
};

// The next number of the tests' fixed pseudo-random sequence.
unsigned step(unsigned &seed) { return seed = seed * 1103515245 + 12345; }

// sort_list must end where ssort puts each path.
void expectQuicksortOrder(const std::vector<std::string> &paths) {
    nameset *fast = setOf(paths), *quick = setOf(paths);
    sort_list(fast);
    ssort(quick, 0, getSizeOfNamesetArray(quick) - 1);
    EXPECT_EQ(contents(quick), contents(fast));
    freeNameset(fast, 1);
    freeNameset(quick, 1);
}

TEST(Sort, ReverseListComesBackAscending) {
    nameset *list = setOf({"/usr/src", "/opt/src/old", "/opt/src", "/a b", "/a/x", "/"});
    sort_list(list);
    EXPECT_EQ(
        (std::vector<std::string>{"/", "/a b", "/a/x", "/opt/src", "/opt/src/old", "/usr/src"}),
        contents(list));
    freeNameset(list, 1);
    for (auto paths : {std::vector<std::string>{}, std::vector<std::string>{"/only"}}) {
        nameset *small = setOf(paths);
        sort_list(small);
        EXPECT_EQ(paths.size(), (size_t)getSizeOfNamesetArray(small));
        freeNameset(small, 1);
    }
    sort_list(NULL);
}

// The quicksort is not stable: equal strings end up in an order fixed by its pivot steps.
// (The list sort of a byte-order locale may order identical strings otherwise: nothing can
// tell them apart there.)
TEST(Sort, EqualStringsKeepTheQuicksortOrder) {
    nameset *list = setOf({"m", "a", "m", "z"});
    char *first = list->array[0], *second = list->array[2];
    ssort(list, 0, getSizeOfNamesetArray(list) - 1);
    EXPECT_EQ((std::vector<std::string>{"a", "m", "m", "z"}), contents(list));
    EXPECT_EQ(second, list->array[1]);
    EXPECT_EQ(first, list->array[2]);
    freeNameset(list, 1);
}

// count paths of the byte-order tests, the sixth twice.
std::vector<std::string> byteOrderPaths(int count) {
    std::vector<std::string> paths;
    unsigned seed = 7;
    const char alphabet[] = "/ab -.Z\xc3";
    // Shared prefixes of lengths around multiples of eight: the sort compares eight bytes at
    // a time and must go on exactly where the prefix ends.
    const char *prefixes[] = {"",
                              "/home/a",
                              "/home/ab",
                              "/home/abc",
                              "/home/ab/cdefgh",
                              "/home/ab/cdefghi",
                              "/home/ab/cdefghi/jklmnop/"};
    for (int i = 0; i < count; i++) {
        std::string p = prefixes[step(seed) / 65536 % 7];
        for (int len = 1 + step(seed) % 12; len > 0; len--)
            p += alphabet[step(seed) / 65536 % (sizeof alphabet - 1)];
        paths.push_back(p);
    }
    paths.push_back(paths[5]);  // a duplicate
    return paths;
}

TEST(Sort, ByteOrderLocalesGiveTheQuicksortOrder) {
    // In the C locale the list sort takes a faster way; it must end in the same order.
    CollationKept kept;
    setlocale(LC_COLLATE, "C");
    expectQuicksortOrder(byteOrderPaths(3000));
    // A list long enough to be dealt into buckets sorted by several threads at once.
    expectQuicksortOrder(byteOrderPaths(100000));
}

TEST(Sort, ALargeListUnderACollationGetsTheQuicksortOrderToTheLastTie) {
    // Long lists are sorted by several threads; each entry must still end where ssort puts
    // it, also among strings that collate equal (case, accents, bytes the locale ignores).
    CollationKept kept;
    if (!setlocale(LC_COLLATE, "en_US.UTF-8")) GTEST_SKIP() << "locale en_US.UTF-8 not installed";
    const std::vector<std::string> pieces = {
        "/", "a", "A", "b", "-", " ", ".", "\xc3\xa9", "e", "E", "\xff", "\xe6\x97\xa5", "1", "_"};
    std::vector<std::string> paths;
    unsigned seed = 11;
    for (int i = 0; i < 40000; i++) {
        std::string p;
        for (int len = 1 + step(seed) / 65536 % 8; len > 0; len--)
            p += pieces[step(seed) / 65536 % pieces.size()];
        paths.push_back(p);
    }
    nameset *fast = setOf(paths), *quick = setOf(paths);
    std::map<const char *, size_t> fastAt, quickAt;  // each entry's place in the input
    for (size_t i = 0; i < paths.size(); i++) {
        fastAt[fast->array[i]] = i;
        quickAt[quick->array[i]] = i;
    }
    sort_list(fast);
    ssort(quick, 0, getSizeOfNamesetArray(quick) - 1);
    for (int i = 0; i < getSizeOfNamesetArray(fast); i++)
        ASSERT_EQ(fastAt[fast->array[i]], quickAt[quick->array[i]]) << "at " << i;
    freeNameset(fast, 1);
    freeNameset(quick, 1);
}

TEST(Sort, DistinctPathsUnderACollationGetTheQuicksortOrder) {
    // Without ties the list is sorted by a cheaper comparison and checked; paths that share
    // directories, differ in case, accents, blanks or punctuation next to '/' must still end
    // where ssort puts them.
    CollationKept kept;
    if (!setlocale(LC_COLLATE, "en_US.UTF-8")) GTEST_SKIP() << "locale en_US.UTF-8 not installed";
    const std::vector<std::string> names = {
        "src",  "Src",         "a b",          "a-b", "a.b", "a",           "caf\xc3\xa9",
        "cafe", "Caf\xc3\xa9", "\xe6\x97\xa5", "x_y", "Z",   "node_modules"};
    std::set<std::string> distinct;
    unsigned seed = 5;
    while (distinct.size() < 20000) {
        std::string p;
        for (int depth = 1 + step(seed) / 65536 % 6; depth > 0; depth--)
            p += "/" + names[step(seed) / 65536 % names.size()];
        distinct.insert(p);
    }
    std::vector<std::string> paths(distinct.begin(), distinct.end());
    for (size_t i = paths.size() - 1; i > 0; i--)
        std::swap(paths[i], paths[step(seed) / 65536 % (i + 1)]);
    expectQuicksortOrder(paths);
}

TEST(Sort, FollowsTheCollationOfTheLocale) {
    if (!setlocale(LC_COLLATE, "en_US.UTF-8"))
        GTEST_SKIP() << "locale en_US.UTF-8 not installed (localedef -i en_US -f UTF-8 "
                        "en_US.UTF-8)";
    nameset *list = setOf({"/B", "/b", "/a", "/A"});
    sort_list(list);
    EXPECT_EQ((std::vector<std::string>{"/a", "/A", "/b", "/B"}), contents(list));
    freeNameset(list, 1);
    setlocale(LC_COLLATE, "C");
    list = setOf({"/B", "/b", "/a", "/A"});
    sort_list(list);
    EXPECT_EQ((std::vector<std::string>{"/A", "/B", "/a", "/b"}), contents(list));
    freeNameset(list, 1);
}

TEST(GetInt, Answers) {
    std::string blanks30(30, ' ');
    struct {
        std::string input;
        int first, second;
    } cases[] = {
        {"", 0, 0},    // end of input
        {"\n", 0, 0},  // just Enter
        {"0\n", 0, 0},
        {"  2\n", 2, 0},     // leading blanks
        {"12abc\n", 12, 0},  // trailing letters
        {"abc\n", 0, 0},
        {"-3\n", -3, 0},
        {"7", 7, 0},                                  // no newline before the end
        {"3" + std::string(30, 'x') + "45\n", 3, 0},  // the rest of the line is dropped
        {blanks30 + "45\n", 4, 0},                    // only 31 characters are looked at
    };
    for (const auto &c : cases) {
        feedStdin(c.input);
        EXPECT_EQ(c.first, zub_get_int()) << "input '" << c.input << "'";
        EXPECT_EQ(c.second, zub_get_int()) << "second read of '" << c.input << "'";
    }
}

// A terminal or pipe that has delivered one line must not be waited on for more.
TEST(GetInt, DoesNotWaitAfterACompleteLine) {
    int fds[2];
    ASSERT_EQ(0, pipe(fds));
    ASSERT_EQ(2, write(fds[1], "5\n", 2));
    int saved = dup(0);
    dup2(fds[0], 0);
    clearerr(stdin);
    __fpurge(stdin);
    alarm(20);  // a hang fails the test instead of blocking the suite
    EXPECT_EQ(5, zub_get_int());
    alarm(0);
    dup2(saved, 0);
    close(saved);
    close(fds[0]);
    close(fds[1]);
    clearerr(stdin);
}

TEST(PlainChooser, NumberedListHeadingAndPrompt) {
    nameset *list = setOf({"/usr/src", "/opt/src/old", "/opt/src"});
    Output o = run("2\n", [&] { return display_list(list, 0, 0, OUT_STDOUT); });
    EXPECT_EQ(
        "1  /opt/src\n2  /opt/src/old\n3  /usr/src\n"
        "\nWild match for 3 directories.\n"
        "Please choose one (<Enter> to abort): ",
        o.out);
    EXPECT_EQ("", o.err);
    EXPECT_EQ(2, o.result);
    EXPECT_STREQ("/opt/src/old", elementAtNamesetArray(o.result - 1, list));
    freeNameset(list, 1);

    list = setOf({"/home/src"});
    o = run("\n", [&] { return display_list_stdout(list, NULL, 1, OUT_STDOUT); });
    EXPECT_EQ(
        "1  /home/src\n\nPerfect match for 1 directories.\n"
        "Please choose one (<Enter> to abort): ",
        o.out);
    EXPECT_EQ(0, o.result);
    freeNameset(list, 1);
}

TEST(PlainChooser, DumpPrintsOnlyThePaths) {
    nameset *list = setOf({"/b", "/a"});
    Output o = run("1\n", [&] { return display_list(list, 1, 0, OUT_STDOUT | OUT_DUMP); });
    EXPECT_EQ("/a\n/b\n", o.out);
    EXPECT_EQ(-1, o.result);
    EXPECT_EQ(1, zub_get_int());  // the answer was not read
    freeNameset(list, 1);
}

TEST(PlainChooser, NothingToShow) {
    Output o = run("1\n", [] { return display_list(NULL, 1, 0, OUT_STDOUT); });
    EXPECT_EQ(-1, o.result);
    EXPECT_EQ("", o.out);
    o = run("1\n", [] { return display_list_stdout(NULL, NULL, 1, OUT_STDOUT); });
    EXPECT_EQ(-1, o.result);
    EXPECT_EQ("", o.out);
}

TEST(PlainChooser, FallsBackWhenTheTerminalIsUnknown) {
    const char *term = getenv("TERM");
    std::string savedTerm = term ? term : "";
    setenv("TERM", "dumb-unknown", 1);
    nameset *list = setOf({"/y", "/x"});
    Output o = run("1\n", [&] { return display_list(list, 1, 0, 0); });
    EXPECT_EQ("Zub: warning: Error opening terminal, falling back to stdout interface.\n", o.err);
    EXPECT_EQ(
        "1  /x\n2  /y\n\nPerfect match for 2 directories.\n"
        "Please choose one (<Enter> to abort): ",
        o.out);
    EXPECT_EQ(1, o.result);
    freeNameset(list, 1);
    // A terminal of three lines is tried in the terminal tests: here output is no terminal.
    if (term)
        setenv("TERM", savedTerm.c_str(), 1);
    else
        unsetenv("TERM");
}

// A ranking whose result depends on the order it is given: best last reverses the list, best
// first swaps the first two.
static void swapOrReverse(nameset *list, int bestLast, void *context) {
    ++*(int *)context;
    int n = getSizeOfNamesetArray(list);
    if (bestLast)
        std::reverse(list->array, list->array + n);
    else if (n > 1)
        std::swap(list->array[0], list->array[1]);
}

// The plain list numbers the sorted order ranked best first, whether it was asked for or
// the full screen could not be used after ranking the list best last.
TEST(PlainChooser, RankedListFallsBackToTheBestFirstOrder) {
    const char *term = getenv("TERM");
    std::string savedTerm = term ? term : "";
    setenv("TERM", "dumb-unknown", 1);
    const std::string shown =
        "1  /m\n2  /a\n3  /z\n\nWild match for 3 directories.\n"
        "Please choose one (<Enter> to abort): ";
    for (int flags : {0, OUT_STDOUT}) {
        nameset *list = setOf({"/m", "/z", "/a"});
        int calls = 0;
        list_ranking ranking = {swapOrReverse, &calls};
        Output o = run("2\n", [&] { return display_list(list, 0, 0, flags, &ranking); });
        EXPECT_EQ(shown, o.out) << flags;
        EXPECT_EQ(2, o.result) << flags;
        EXPECT_STREQ("/a", elementAtNamesetArray(o.result - 1, list)) << flags;
        EXPECT_EQ(flags == 0 ? 2 : 1, calls) << flags;
        freeNameset(list, 1);
    }
    if (term)
        setenv("TERM", savedTerm.c_str(), 1);
    else
        unsetenv("TERM");
}

struct StackListing : ::testing::Test {
    ZubStack *stack = ZubStackNew(4);
    // A full ring of 4: the newest in slot 1, the user at the oldest-but-two, slot 0.
    void SetUp() override {
        for (const char *p : {"/s0", "/s1", "/s2", "/s3"}) addToZubStackDir(textNew(p), stack);
        ZubStackSetLastadded(1, stack);
        ZubStackSetCurrent(0, stack);
    }
    void TearDown() override { freeZubStack(stack, 1); }
};

TEST_F(StackListing, OldestFirstAndTheAnswerMapsToASlot) {
    Output o = run("4\n", [&] { return display_list_stdout(NULL, stack, 0, OUT_STDOUT); });
    EXPECT_EQ(" 1 /s2\n 2 /s3\n 3 /s0 *\n 4 /s1\n\nPlease choose one (<Enter> to abort): ", o.out);
    EXPECT_EQ(1, o.result);
    EXPECT_EQ(1, ZubStackGetCurrent(stack));
}

TEST_F(StackListing, AnswersOutsideTheRingChooseNothing) {
    for (const char *answer : {"0\n", "5\n", "\n", ""}) {
        Output o = run(answer, [&] { return display_list_stdout(NULL, stack, 0, OUT_STDOUT); });
        EXPECT_EQ(-1, o.result) << "answer '" << answer << "'";
        EXPECT_EQ(0, ZubStackGetCurrent(stack));
    }
}

TEST_F(StackListing, DumpHasNoNumbersAndNoPrompt) {
    Output o =
        run("4\n", [&] { return display_list_stdout(NULL, stack, 0, OUT_STDOUT | OUT_DUMP); });
    EXPECT_EQ("/s2\n/s3\n/s0 *\n/s1\n", o.out);
    EXPECT_EQ(-1, o.result);
    EXPECT_EQ(0, ZubStackGetCurrent(stack));
}

TEST_F(StackListing, RingNotFullStartsAtSlotZero) {
    ZubStackSetMaxsize(10, stack);
    ZubStackSetLastadded(3, stack);
    ZubStackSetCurrent(3, stack);
    Output o = run("1\n", [&] { return display_list_stdout(NULL, stack, 0, OUT_STDOUT); });
    EXPECT_EQ(" 1 /s0\n 2 /s1\n 3 /s2\n 4 /s3 *\n\nPlease choose one (<Enter> to abort): ", o.out);
    EXPECT_EQ(0, o.result);
}

TEST_F(StackListing, EmptyOffOrOverfullShowsNothing) {
    ZubStack *empty = ZubStackNew(10);
    for (ZubStack *s : {empty, (ZubStack *)NULL}) {
        Output o = run("1\n", [&] { return display_list_stdout(NULL, s, 0, OUT_STDOUT); });
        EXPECT_EQ(-1, o.result);
        EXPECT_EQ("", o.out);
    }
    freeZubStack(empty, 1);
    for (int maxsize : {3, 0, -1}) {
        ZubStackSetMaxsize(maxsize, stack);
        Output o = run("1\n", [&] { return display_list_stdout(NULL, stack, 0, OUT_STDOUT); });
        EXPECT_EQ(-1, o.result) << "maxsize " << maxsize;
        EXPECT_EQ("", o.out);
        // The full-screen form gives up the same way, before touching the terminal.
        EXPECT_EQ(-1, display_list_curses(NULL, stack, 0, 0));
    }
}

// Drawing into pads of a curses screen on /dev/null, read back with mvwinnstr.
struct Pad : ::testing::Test {
    FILE *out = nullptr, *in = nullptr;
    SCREEN *screen = nullptr;
    WINDOW *pad = nullptr;
    void SetUp() override {
        setenv("LINES", "24", 1);
        setenv("COLUMNS", "80", 1);
        out = fopen("/dev/null", "w");
        in = fopen("/dev/null", "r");
        screen = newterm("xterm", out, in);
        ASSERT_NE(nullptr, screen);
        ASSERT_EQ(80, COLS);
        pad = newpad(5, COLS);
    }
    void TearDown() override {
        if (pad) delwin(pad);
        if (screen) {
            endwin();
            delscreen(screen);
        }
        if (out) fclose(out);
        if (in) fclose(in);
        unsetenv("LINES");
        unsetenv("COLUMNS");
    }
    std::string row(int r) {
        char buf[128];
        mvwinnstr(pad, r, 0, buf, 80);
        std::string s(buf);
        return s.substr(0, s.find_last_not_of(' ') + 1);
    }
};

TEST_F(Pad, GuardedPlacement) {
    EXPECT_EQ(OK, zub_mvwaddstr(pad, 1, 2, "hello"));
    EXPECT_EQ("  hello", row(1));
    EXPECT_EQ(0, zub_mvwaddstr(pad, 5, 0, "off"));   // below the last row
    EXPECT_EQ(0, zub_mvwaddstr(pad, 0, 80, "off"));  // right of the last column
    EXPECT_EQ(0, zub_mvwaddstr(pad, -1, 0, "off"));
    for (int r = 0; r < 5; r++)
        if (r != 1) {
            EXPECT_EQ("", row(r)) << "row " << r;
        }
    EXPECT_EQ(5, str_columns("hello"));
    EXPECT_EQ(0, str_columns(""));
}

TEST_F(Pad, LongPathsStopBeforeTheLastColumn) {
    std::string longPath = "/" + std::string(98, 'a') + "z";
    nameset *list = setOf({longPath.c_str(), "/tab\there"});
    print_list(pad, 22, 1, list, NULL, 0, 0, 1, 0, 0);
    EXPECT_EQ("a " + longPath.substr(0, 77), row(1));
    EXPECT_EQ("b /tab?here", row(2));  // a control byte cannot move the cursor
    print_list(pad, 99, 1, list, NULL, 0, 0, 1, 1, 0);
    EXPECT_EQ(" 1 " + longPath.substr(0, 76), row(1));
    EXPECT_EQ(" 2 /tab?here", row(2));
    print_list(pad, 99, 0, list, NULL, 0, 0, 1, 1, 60);  // sideways
    EXPECT_EQ(" 1 " + longPath.substr(60), row(0));
    EXPECT_EQ(" 2", row(1));  // shorter than the shift: the label only
    freeNameset(list, 1);
}

TEST_F(Pad, StackMarksTheCurrentSlot) {
    ZubStack *stack = ZubStackNew(3);
    std::string longPath(78, 'b');
    for (const char *p : {"/s0", "/s1", longPath.c_str()}) addToZubStackDir(textNew(p), stack);
    ZubStackSetLastadded(0, stack);
    ZubStackSetCurrent(1, stack);
    print_list(pad, 22, 0, NULL, stack, 1, 0, 2, 0, 0);
    EXPECT_EQ("a /s1 *", row(0));
    EXPECT_EQ("b " + longPath.substr(0, 77), row(1));
    EXPECT_EQ("c /s0", row(2));
    ZubStackSetCurrent(2, stack);  // no room for the marker after a full row
    print_list(pad, 22, 0, NULL, stack, 1, 0, 2, 0, 0);
    EXPECT_EQ("b " + longPath.substr(0, 77), row(1));
    freeZubStack(stack, 1);
}

// The same pads on a screen opened in a UTF-8 locale: names are drawn as they read, control
// and invalid bytes as escapes, and the columns of a row are screen cells.
struct PadUtf8 : Pad {
    std::string saved;
    bool have = false;
    void SetUp() override {
        saved = setlocale(LC_CTYPE, nullptr);
        have = setlocale(LC_CTYPE, "en_US.UTF-8") != nullptr;
        if (!have) GTEST_SKIP() << "no en_US.UTF-8 locale";
        Pad::SetUp();
    }
    void TearDown() override {
        Pad::TearDown();
        setlocale(LC_CTYPE, saved.c_str());
    }
    std::string wideRow(int r) {
        wchar_t wide[128];
        mvwinnwstr(pad, r, 0, wide, 80);
        char text[512];
        size_t n = wcstombs(text, wide, sizeof text);
        std::string s(text, n == (size_t)-1 ? 0 : n);
        return s.substr(0, s.find_last_not_of(' ') + 1);
    }
};

TEST_F(PadUtf8, NamesAsTheyReadCutAtWholeCharacters) {
    const std::string cjk = "\xe6\x97\xa5";  // two columns
    std::string wide;
    for (int i = 0; i < 40; i++) wide += cjk;  // 80 columns
    nameset *list = setOf({"/M\xc3\xbcsik", "/tab\there", "/bad\x80x", wide.c_str()});
    print_list(pad, 22, 0, list, NULL, 0, 0, 3, 0, 0);
    EXPECT_EQ("a /M\xc3\xbcsik", wideRow(0));
    EXPECT_EQ("b /tab\\011here", wideRow(1));
    EXPECT_EQ("c /bad\\200x", wideRow(2));
    // Columns 2 .. 78 hold 77 columns: 38 wide characters, the last column pair left out.
    std::string cut;
    for (int i = 0; i < 38; i++) cut += cjk;
    EXPECT_EQ("d " + cut, wideRow(3));
    // Scrolled by one column the first wide character leaves a blank in its place.
    print_list(pad, 22, 0, list, NULL, 0, 3, 3, 0, 1);
    EXPECT_EQ("a  " + cut, wideRow(0));
    freeNameset(list, 1);
}

TEST_F(PadUtf8, TheStackMarkerFollowsTheShownColumns) {
    ZubStack *stack = ZubStackNew(2);
    std::string name;
    for (int i = 0; i < 36; i++) name += "\xc3\xa9";  // 36 columns, 72 bytes
    for (const char *p : {"/s0", name.c_str()}) addToZubStackDir(textNew(p), stack);
    ZubStackSetLastadded(1, stack);
    ZubStackSetCurrent(1, stack);
    print_list(pad, 22, 0, NULL, stack, 0, 0, 1, 0, 0);
    EXPECT_EQ("b " + name + " *", wideRow(1));
    freeZubStack(stack, 1);
}

}  // namespace
