/* The directory stack: adds and steps round the ring, the stack file read and written. */
#include "data/stack.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <sys/resource.h>

#include <string>
#include <vector>

#include "core/common.h"
#include "harness.h"
#include "screens/chooser_plain.h"

namespace {

using zubtest::read_file;
using zubtest::TempDir;
using zubtest::write_file;

/* A stack as the program has it after reading a missing file, then the adds. */
ZubStack *stackWith(int maxsize, const std::vector<std::string> &adds, const TempDir &dir) {
    // No test writes none.zub, so the read finds no file and the stack holds just the adds,
    // starting at slot 0. The caller owns the result and releases it with freeZubStack.
    ZubStack *stack = ZubStackNew(maxsize);
    stack_read(stack, (dir / "none.zub").c_str());
    for (const auto &path : adds) stack_add(stack, path.c_str());
    return stack;
}

std::string written(ZubStack *stack, const TempDir &dir) {
    std::string name = dir / "stack.zub";
    stack_write(stack, name.c_str());
    return zubtest::file_exists(name) ? read_file(name) : "(no file)";
}

// Collects the paths by slot number, which is no longer their order of age once a full ring has
// overwritten a slot. Comparing the vector checks the number of entries as well.
std::vector<std::string> paths(ZubStack *stack) {
    std::vector<std::string> out;
    for (int i = 0; i < getSizeOfZubStackDir(stack); i++)
        out.push_back(elementAtZubStackDir(i, stack));
    return out;
}

// One call on the stack. For 'a' the count n is ignored and there is no result to compare; for the
// other two, want is the path at the position stepped to.
struct Step {
    char op; /* '-' steps back, '+' forward, 'a' adds the path in want */
    int n;
    const char *want; /* nullptr: nothing returned */
};

// The header of the expected file holds lastadded and current, so "2 1" over three paths means
// that slot 2 was added last and slot 1 is current. A step moves the second number alone, an add
// sets both.
struct RingCase {
    const char *name;
    int maxsize;
    std::vector<std::string> adds;
    std::vector<Step> steps;
    const char *file; /* the stack file written afterwards */
};

// Counts wrap round the number of entries, and a negative count goes the other way. With three
// entries and slot 2 current, 7 back is 7 % 3 = 1 back, to slot 1, and 9 forward ends where it
// began. In the row of extreme counts INT_MAX back is also one back, from slot 2 to 1; INT_MIN
// forward is two back, from slot 1 round to 2.
TEST(Stack, AddsAndStepsRoundTheRing) {
    // In a ring of maxsize slots the add with index i, counted from 0, lands in slot i % maxsize.
    // In "twice round" /e has index 4, so it goes to slot 4 % 2 = 0 over /c, which had itself
    // replaced /a; the file then lists /e before /d.
    const RingCase cases[] = {
        // Filling a ring that is not full.
        {"first add", 10, {"/a"}, {}, "0 0\n/a\n"},
        {"three adds", 10, {"/a", "/b", "/c"}, {}, "2 2\n/a\n/b\n/c\n"},
        {"one back", 10, {"/a", "/b", "/c"}, {{'-', 1, "/b"}}, "2 1\n/a\n/b\n/c\n"},
        {"back wraps to the newest",
         10,
         {"/a", "/b", "/c"},
         {{'-', 1, "/b"}, {'-', 1, "/a"}, {'-', 1, "/c"}},
         "2 2\n/a\n/b\n/c\n"},
        {"two back", 10, {"/a", "/b", "/c"}, {{'-', 2, "/a"}}, "2 0\n/a\n/b\n/c\n"},
        {"forward wraps to the oldest",
         10,
         {"/a", "/b", "/c"},
         {{'+', 1, "/a"}},
         "2 0\n/a\n/b\n/c\n"},
        {"count 0 stays",
         10,
         {"/a", "/b", "/c"},
         {{'-', 0, "/c"}, {'+', 0, "/c"}},
         "2 2\n/a\n/b\n/c\n"},
        {"counts beyond the size",
         10,
         {"/a", "/b", "/c"},
         {{'-', 7, "/b"}, {'+', 9, "/b"}},
         "2 1\n/a\n/b\n/c\n"},
        {"an add after stepping moves current to it",
         10,
         {"/a", "/b"},
         {{'-', 1, "/a"}, {'a', 0, "/c"}},
         "2 2\n/a\n/b\n/c\n"},
        // A full ring: each add overwrites the oldest slot.
        {"overwrite slot 0", 3, {"/a", "/b", "/c", "/d"}, {}, "0 0\n/d\n/b\n/c\n"},
        {"full ring steps",
         3,
         {"/a", "/b", "/c", "/d"},
         {{'-', 1, "/c"}, {'+', 1, "/d"}, {'+', 1, "/b"}},
         "0 1\n/d\n/b\n/c\n"},
        {"twice round", 2, {"/a", "/b", "/c", "/d", "/e"}, {}, "0 0\n/e\n/d\n"},
        {"ring of one", 1, {"/a", "/b"}, {{'-', 1, "/b"}, {'+', 5, "/b"}}, "0 0\n/b\n"},
        // Counts from a careless caller stay inside the ring.
        {"negative and extreme counts",
         10,
         {"/a", "/b", "/c"},
         {{'-', -1, "/a"}, {'+', -1, "/c"}, {'-', INT_MAX, "/b"}, {'+', INT_MIN, "/c"}},
         "2 2\n/a\n/b\n/c\n"},
        // Nothing to step through.
        {"empty stack", 10, {}, {{'-', 1, nullptr}, {'+', 1, nullptr}}, "-1 -1\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ZubStack *stack = stackWith(c.maxsize, c.adds, dir);
        for (size_t i = 0; i < c.steps.size(); i++) {
            const Step &s = c.steps[i];
            SCOPED_TRACE(i);
            // An add shows its effect in the later steps and in the written file, so there is
            // nothing to compare here.
            if (s.op == 'a') {
                stack_add(stack, s.want);
                continue;
            }
            // Despite their names, stack_push steps back and stack_pop steps forward; both move
            // current and neither adds or removes a path.
            char *got = s.op == '-' ? stack_push(stack, s.n) : stack_pop(stack, s.n);
            if (s.want)
                EXPECT_STREQ(got, s.want);
            else
                EXPECT_EQ(got, nullptr);
        }
        // Writing after the last step also proves where the steps left current, and that lastadded
        // did not follow them.
        EXPECT_EQ(written(stack, dir), c.file);
        freeZubStack(stack, 1);
    }
}

TEST(Stack, SwitchedOffStackDoesNothing) {
    TempDir dir;
    ZubStack *stack = stackWith(3, {"/a", "/b"}, dir);
    // Size 0 switches the stack off but leaves its state alone: current is still 1, the slot of
    // /b, while steps return null and a write creates no file.
    ZubStackSetMaxsize(0, stack);
    EXPECT_EQ(stack_push(stack, 1), nullptr);
    EXPECT_EQ(stack_pop(stack, 1), nullptr);
    EXPECT_EQ(ZubStackGetCurrent(stack), 1);
    EXPECT_EQ(written(stack, dir), "(no file)");
    freeZubStack(stack, 1);

    // A file is not even read while the stack is off.
    write_file(dir / "stack.zub", "0 0\n/a\n");
    // The file just written is well formed, so a size of 0 entries and both positions at -1, the
    // values of an empty stack, can come only from the read being skipped.
    stack = ZubStackNew(0);
    stack_read(stack, (dir / "stack.zub").c_str());
    EXPECT_EQ(getSizeOfZubStackDir(stack), 0);
    EXPECT_EQ(ZubStackGetLastadded(stack), -1);
    EXPECT_EQ(ZubStackGetCurrent(stack), -1);
    freeZubStack(stack, 1);
    EXPECT_EQ(stack_push(nullptr, 1), nullptr);
}

// The positions are those expected after any repair, not the ones in the file's header. The paths
// stand in slot order, and err is the whole text on standard error, empty when the read must be
// silent.
struct ReadCase {
    const char *name;
    int maxsize;
    std::string file;
    int lastadded, current;
    std::vector<std::string> paths;
    std::string err;
};

// Reading stops at the second header number, so what follows it on that line counts as a path,
// leading blank included. A header that does not parse gives the error; a good header with no
// paths gives an empty stack silently.
TEST(Stack, ReadsTheStackFile) {
    const std::string parse = "Zub: Error parsing stack\n";
    const std::string tooLong =
        "Zub: error: line too long in zub_getline() ( > 1023). Fix: increase DD_MAXPATH.\n";
    const std::string a1023(1023, 'a');
    // A position must name a slot that was read: with two paths, "2 2" becomes 0 0, since the
    // slots are 0 and 1. The exception is lastadded, which may stay at -1, while a current of -1
    // becomes 0. A line of 1025 characters yields a path of 1023 and then "bc", with one error; at
    // maxsize 1 the "bc" is dropped but the error still appears.
    const ReadCase cases[] = {
        {"plain", 10, "2 1\n/a\n/b\n/c\n", 2, 1, {"/a", "/b", "/c"}, ""},
        {"last line without newline", 10, "0 0\n/a", 0, 0, {"/a"}, ""},
        {"signs", 10, "+1 +0\n/a\n/b\n", 1, 0, {"/a", "/b"}, ""},
        // The header is read as two numbers; line ends between them are white space.
        {"header over lines", 10, "\n 2\n\n\t1\n/a\n/b\n/c\n", 2, 1, {"/a", "/b", "/c"}, ""},
        {"trailing text on the header", 10, "1 1 /x\n/a\n", 1, 1, {" /x", "/a"}, ""},
        {"path glued to the header", 10, "0 0/x\n", 0, 0, {"/x"}, ""},
        // Broken headers leave an empty stack and no paths.
        {"empty file", 10, "", -1, -1, {}, parse},
        {"garbage header", 10, "x y\n/a\n", -1, -1, {}, parse},
        {"one number", 10, "3\n/a\n", -1, -1, {}, parse},
        {"lone sign", 10, "- 1\n/a\n", -1, -1, {}, parse},
        {"only white space", 10, " \n\n", -1, -1, {}, parse},
        // Line ends and empty lines.
        {"CR and empty lines", 10, "1 0\r\n\r\n/a\r\n\n\n/b\r\n", 1, 0, {"/a", "/b"}, ""},
        {"CR inside a line", 10, "0 0\n/a\rb\n", 0, 0, {"/ab"}, ""},
        {"header but no paths", 10, "2 2\n", -1, -1, {}, ""},
        {"only empty lines", 10, "0 0\n\n\r\n\n", -1, -1, {}, ""},
        // No more than maxsize paths.
        {"more lines than maxsize", 2, "1 1\n/a\n/b\n/c\n", 1, 1, {"/a", "/b"}, ""},
        {"empty lines do not count", 2, "0 0\n\n/a\n\n/b\n/c\n", 0, 0, {"/a", "/b"}, ""},
        // Positions outside the ring are repaired.
        {"positions too large", 10, "5 2\n/a\n/b\n", 0, 0, {"/a", "/b"}, ""},
        {"lastadded -1 kept", 10, "-1 1\n/a\n/b\n", -1, 1, {"/a", "/b"}, ""},
        {"negative positions", 10, "-2 -1\n/a\n", 0, 0, {"/a"}, ""},
        {"at the size", 10, "2 2\n/a\n/b\n", 0, 0, {"/a", "/b"}, ""},
        {"huge numbers",
         10,
         "99999999999999999999 -99999999999999999999\n/a\n/b\n",
         0,
         0,
         {"/a", "/b"},
         ""},
        {"int limits", 10, "2147483647 -2147483648\n/a\n", 0, 0, {"/a"}, ""},
        {"just past int", 10, "2147483648 -2147483649\n/a\n", 0, 0, {"/a"}, ""},
        // The longest path the writer stores comes back whole; longer lines are cut and
        // the rest is the next line.
        {"1023 characters", 10, "0 0\n" + a1023 + "\n/b\n", 0, 0, {a1023, "/b"}, ""},
        {"1025 characters", 10, "0 0\n" + a1023 + "bc\n/d\n", 0, 0, {a1023, "bc", "/d"}, tooLong},
        {"long line at maxsize", 1, "0 0\n" + a1023 + "bc\n", 0, 0, {a1023}, tooLong},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        write_file(dir / "stack.zub", c.file);
        ZubStack *stack = ZubStackNew(c.maxsize);
        // Capturing starts right before the read and ends right after it, so the text compared is
        // that of stack_read alone.
        testing::internal::CaptureStderr();
        stack_read(stack, (dir / "stack.zub").c_str());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err);
        EXPECT_EQ(ZubStackGetLastadded(stack), c.lastadded);
        EXPECT_EQ(ZubStackGetCurrent(stack), c.current);
        EXPECT_EQ(paths(stack), c.paths);
        freeZubStack(stack, 1);
    }
}

TEST(Stack, MissingOrBrokenFileStartsEmptyAndIsReplacedByTheNextAdd) {
    // The cast gives the list one element type; with a bare nullptr beside string literals the
    // compiler could not deduce it.
    for (const char *old : {(const char *)nullptr, "", "garbage\n/old\n"}) {
        SCOPED_TRACE(old ? old : "no file");
        TempDir dir;
        std::string name = dir / "stack.zub";
        if (old) write_file(name, old);
        ZubStack *stack = ZubStackNew(10);
        // The messages are captured to keep them out of the test output and then dropped;
        // ReadsTheStackFile compares the parse error itself.
        testing::internal::CaptureStderr();
        stack_read(stack, name.c_str());
        testing::internal::GetCapturedStderr();
        // A null step proves that /old did not get in from the garbage file. The add then takes
        // slot 0, and the write replaces the old contents instead of appending to them.
        EXPECT_EQ(stack_push(stack, 1), nullptr);
        stack_add(stack, "/new");
        stack_write(stack, name.c_str());
        EXPECT_EQ(read_file(name), "0 0\n/new\n");
        freeZubStack(stack, 1);
    }
}

TEST(Stack, WriteKeepsOnlySlotsBelowMaxsize) {
    TempDir dir;
    ZubStack *stack = stackWith(10, {"/a", "/b", "/c"}, dir);
    // Lowering the size drops /c from the file but leaves the header at "2 2". Reading such a file
    // back turns both positions into 0, as the "at the size" case above shows.
    ZubStackSetMaxsize(2, stack);
    EXPECT_EQ(written(stack, dir), "2 2\n/a\n/b\n");
    freeZubStack(stack, 1);
}

TEST(Stack, WriteCreatesOneMissingDirectory) {
    TempDir dir;
    ZubStack *stack = stackWith(10, {"/a"}, dir);

    std::string name = dir / "new/stack.zub";
    testing::internal::CaptureStderr();
    // The missing directory is made by the write itself, which reports it on standard error, so a
    // successful write is not silent here.
    stack_write(stack, name.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Zub: creating directory " + (dir / "new") + "\n");
    EXPECT_EQ(read_file(name), "0 0\n/a\n");

    // Two missing levels: only one is made, so creating fails and so does writing.
    name = dir / "x/y/stack.zub";
    // Both failures are reported in order, first the directory and then the file. The check on x
    // afterwards shows that no half-made path stays behind.
    testing::internal::CaptureStderr();
    stack_write(stack, name.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Zub: error: Permission denied to create directory " + (dir / "x/y") +
                  "\nZub: error: Write access to file " + name + " denied.\n");
    EXPECT_FALSE(zubtest::file_exists(dir / "x"));
    freeZubStack(stack, 1);
}

TEST(Stack, FailedWriteLeavesTheOldFileWhole) {
    TempDir dir;
    std::string name = dir / "stack.zub";
    write_file(name, "0 0\n/old\n");
    // The two paths make about 2000 bytes, well over the limit of 512 set below, so the write
    // cannot complete.
    ZubStack *stack = stackWith(10, {std::string(1000, 'p'), std::string(1000, 'q')}, dir);

    // A file-size limit makes the write fail part way, whoever runs the test.
    struct rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    struct rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays, which is what allows an ordinary
    // process to raise the soft one again afterwards.
    small.rlim_cur = 512;
    // Going over the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write returns an error that stack_write can handle.
    void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    testing::internal::CaptureStderr();
    stack_write(stack, name.c_str());
    std::string err = testing::internal::GetCapturedStderr();
    // The limit holds for each file the process writes, so it is lifted before the checks, whose
    // own output might go to a file.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(err, "Zub: error: Write access to file " + name + " denied.\n");
    EXPECT_EQ(read_file(name), "0 0\n/old\n");
    // No temporary file is left beside it, nor the lock file.
    EXPECT_EQ(system(("test \"$(ls -A '" + dir.path + "')\" = stack.zub").c_str()), 0);

    // A stack file that cannot be opened at all: its directory is a plain file.
    write_file(dir / "plain", "x");
    testing::internal::CaptureStderr();
    stack_write(stack, (dir / "plain/stack.zub").c_str());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Zub: error: Permission denied to create directory " + (dir / "plain") +
                  "\nZub: error: Write access to file " + (dir / "plain/stack.zub") + " denied.\n");
    EXPECT_EQ(read_file(dir / "plain"), "x");
    freeZubStack(stack, 1);
}

TEST(Stack, WriteThroughASymlinkKeepsTheLink) {
    TempDir dir;
    write_file(dir / "real.zub", "0 0\n/old\n");
    // The link's target is relative and resolves from the link's own directory, so both names lead
    // to the same file in dir.
    ASSERT_EQ(symlink("real.zub", (dir / "stack.zub").c_str()), 0);
    ZubStack *stack = stackWith(10, {"/a"}, dir);
    stack_write(stack, (dir / "stack.zub").c_str());
    struct stat st;
    // lstat looks at the link itself; stat would follow it and could not tell whether the write
    // had replaced the link with a plain file.
    ASSERT_EQ(lstat((dir / "stack.zub").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(read_file(dir / "real.zub"), "0 0\n/a\n");
    freeZubStack(stack, 1);
}

}  // namespace

namespace {

/* Runs fn with input on standard input and returns what it wrote on standard output. */
template <typename Fn>
std::string withStdio(const std::string &input, Fn fn) {
    TempDir dir;
    write_file(dir / "in", input);
    // Text still buffered from earlier output must leave before descriptor 1 changes, or it would
    // end up in the file and in the returned string.
    fflush(stdout);
    int savedIn = dup(0), savedOut = dup(1);
    FILE *in = fopen((dir / "in").c_str(), "r");
    FILE *out = fopen((dir / "out").c_str(), "w");
    // Swapping the descriptors rather than the streams redirects stdin and stdout as well as code
    // that uses 0 and 1 directly.
    dup2(fileno(in), 0);
    dup2(fileno(out), 1);
    fn();
    // This flush has to come before the descriptors are put back; otherwise what fn left in the
    // buffer would go to the real standard output.
    fflush(stdout);
    dup2(savedIn, 0);
    dup2(savedOut, 1);
    close(savedIn);
    close(savedOut);
    fclose(in);
    fclose(out);
    // If fn read to the end of its input, stdin keeps its end-of-file mark even after descriptor 0
    // is restored, so the mark is cleared for later readers.
    clearerr(stdin);
    return read_file(dir / "out");
}

TEST(Stack, PlainListingShowsTheRingOldestFirst) {
    TempDir dir;
    // The ring is full and slot 1 was added last, so the oldest entry is in slot 2. The listing
    // therefore runs through slots 2, 3, 0, 1, with the star at slot 0, the current one.
    write_file(dir / "stack.zub", "1 0\n/a\n/b\n/c\n/d\n");
    ZubStack *stack = ZubStackNew(4);
    stack_read(stack, (dir / "stack.zub").c_str());

    int got = 0;
    // With OUT_DUMP the list comes without numbers or a question; the result is -1 and current
    // stays put.
    EXPECT_EQ(withStdio("", [&] { got = stack_print(stack, 0, OUT_STDOUT | OUT_DUMP); }),
              "/c\n/d\n/a *\n/b\n");
    EXPECT_EQ(got, -1);
    EXPECT_EQ(ZubStackGetCurrent(stack), 0);

    EXPECT_EQ(withStdio("4\n", [&] { got = stack_print(stack, 0, OUT_STDOUT); }),
              " 1 /c\n 2 /d\n 3 /a *\n 4 /b\n\nPlease choose one (<Enter> to abort): ");
    EXPECT_EQ(got, 1);
    EXPECT_EQ(ZubStackGetCurrent(stack), 1);
    freeZubStack(stack, 1);
}

}  // namespace

namespace {

/* The longest path the writer stores comes back whole on the next run; a longer one is
 * refused when written, and the old file stays. */
TEST(Stack, LongEntriesRoundTripOrAreRefused) {
    TempDir dir;
    std::string name = dir / "stack.zub";
    // The slash and DD_MAXPATH - 2 letters make DD_MAXPATH - 1 bytes, the 1023 that the message
    // below gives as the limit.
    const std::string longest = "/" + std::string(DD_MAXPATH - 2, 'p');
    ZubStack *stack = ZubStackNew(10);
    stack_add(stack, longest.c_str());
    EXPECT_EQ(stack_write(stack, name.c_str()), 0);
    // A second stack stands in for the next run, so what it holds can come only from the file.
    ZubStack *again = ZubStackNew(10);
    testing::internal::CaptureStderr();
    stack_read(again, name.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_EQ(getSizeOfZubStackDir(again), 1);
    EXPECT_EQ(std::string(elementAtZubStackDir(0, again)), longest);

    const std::string old = read_file(name);
    // The add itself takes the overlong path; the refusal comes from stack_write, which returns -1
    // and leaves the file as it was, although the first entry alone would have fitted.
    stack_add(stack, (longest + "q").c_str());
    testing::internal::CaptureStderr();
    EXPECT_EQ(stack_write(stack, name.c_str()), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Zub: error: A path longer than 1023 bytes cannot be stored in file " + name + ".\n");
    EXPECT_EQ(read_file(name), old);
    freeZubStack(again, 1);
    freeZubStack(stack, 1);
}

}  // namespace
