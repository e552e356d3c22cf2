// Aliases: reading the alias file for a word, and recording the current directory.
#include "data/alias.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/zubdir.h"
#include "harness.h"
#include "namesets.h"
#include "records/Text.h"
#include "records/nameset.h"

namespace {

using zubtest::contents;
using zubtest::setOf;

using Strings = std::vector<std::string>;

// Each case writes its content as the alias file, scans it for fragment and compares both result
// sets and stderr. Together the cases fix the line format: white space before the word is skipped,
// blanks after it are skipped, and the rest of the line is the directory, trailing blanks
// included. A word without a directory yields nothing and does not swallow the next line.
TEST(Scanaliasfile, FindsTheDirectoriesRecordedUnderAWord) {
    // 1101 characters with the slash, over the 1023 a line may hold; the case "directory of 1023"
    // cuts it to exactly that limit.
    const std::string longDir = "/" + std::string(1100, 'd');
    const std::string longWord(300, 'w');
    const struct {
        const char *what;
        std::string content;
        const char *fragment;
        // Nonzero sends matches to wild instead of perfect. Duplicates are still looked up in
        // perfect: with "/P" there, "/p" is not added to wild.
        int wildonly;
        // Put into perfect before the scan, as if found earlier. Case is ignored when directories
        // are compared, so "/Home/Proj" adds nothing beside "/home/proj", whereas the alias word
        // itself must match in case.
        Strings perfectBefore;
        // The full contents after the scan, so perfect lists the entries of perfectBefore again.
        Strings perfect, wild;
        std::string err;
    } cases[] = {
        {"every line counts",
         "proj /home/me/work/proj\nx /x\nproj /data/proj\n",
         "proj",
         0,
         {},
         {"/home/me/work/proj", "/data/proj"},
         {},
         ""},
        {"case kept", "proj /p\n", "Proj", 0, {}, {}, {}, ""},
        {"leading slash ignored", "proj /p\n", "/proj", 0, {}, {"/p"}, {}, ""},
        {"only one slash ignored", "proj /p\n", "//proj", 0, {}, {}, {}, ""},
        {"duplicate of a tree match",
         "proj /Home/Proj\nproj /other\n",
         "proj",
         0,
         {"/home/proj"},
         {"/home/proj", "/other"},
         {},
         ""},
        {"wild only", "proj /p\nproj /q\n", "proj", 1, {}, {}, {"/p", "/q"}, ""},
        {"wild only checks perfect", "proj /p\n", "proj", 1, {"/P"}, {"/P"}, {}, ""},
        {"spaces in directory",
         "proj   /home/me/my work \n",
         "proj",
         0,
         {},
         {"/home/me/my work "},
         {},
         ""},
        {"tab kept", "proj\t/x\n", "proj", 0, {}, {"\t/x"}, {}, ""},
        {"white space before", "\n\n  \t proj /x\n\n", "proj", 0, {}, {"/x"}, {}, ""},
        {"cr lf", "proj /x\r\nproj /y\r\n", "proj", 0, {}, {"/x", "/y"}, {}, ""},
        {"no final newline", "proj /x", "proj", 0, {}, {"/x"}, {}, ""},
        {"no directory", "proj\nproj /y\nproj", "proj", 0, {}, {"/y"}, {}, ""},
        {"word too long", longWord + " /w\nproj /y\n", "proj", 0, {}, {"/y"}, {}, ""},
        {"long word never matches", longWord + " /w\n", longWord.c_str(), 0, {}, {}, {}, ""},
        {"directory too long",
         "proj " + longDir + "\nproj /y\n",
         "proj",
         0,
         {},
         {"/y"},
         {},
         "Zub: error: line too long in zub_getline() ( > 1023). Fix: increase DD_MAXPATH.\n"},
        {"directory of 1023",
         "proj " + longDir.substr(0, 1023) + "\n",
         "proj",
         0,
         {},
         {longDir.substr(0, 1023)},
         {},
         ""},
    };
    zubtest::TempDir dir;
    for (const auto &c : cases) {
        zubtest::write_file(dir / "alias.zub", c.content);
        // Both sets are new for each case, and the alias file is overwritten, so no match carries
        // over from one case to the next.
        nameset *perfect = setOf(c.perfectBefore), *wild = namesetNew();
        testing::internal::CaptureStderr();
        scanaliasfile(c.fragment, (dir / "alias.zub").c_str(), perfect, wild, c.wildonly);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err) << c.what;
        EXPECT_EQ(contents(perfect), c.perfect) << c.what;
        EXPECT_EQ(contents(wild), c.wild) << c.what;
        freeNameset(perfect, 1);
        freeNameset(wild, 1);
    }
}

// A file that does not exist is no error: nothing is reported and both sets stay empty.
TEST(Scanaliasfile, MissingFileMeansNoAliases) {
    zubtest::TempDir dir;
    nameset *perfect = namesetNew(), *wild = namesetNew();
    testing::internal::CaptureStderr();
    scanaliasfile("proj", (dir / "none.zub").c_str(), perfect, wild, 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(getSizeOfNamesetArray(perfect) + getSizeOfNamesetArray(wild), 0);
    freeNameset(perfect, 1);
    freeNameset(wild, 1);
}

// Returns to the starting directory at the end of the scope. Declare it after the TempDir:
// destructors run in reverse order, so the process has left the temporary directory before that
// object is destroyed.
struct CwdGuard {
    char saved[4096];
    CwdGuard() {
        // An empty string marks a failed getcwd, and the destructor then does not try to go back.
        if (!getcwd(saved, sizeof saved)) saved[0] = '\0';
    }
    ~CwdGuard() {
        if (saved[0] && chdir(saved) != 0) ADD_FAILURE() << "cannot go back to " << saved;
    }
};

struct WriteResult {
    int rc;
    std::string out, err;
};

// Runs writeAlias with both output streams captured. The flag is passed by the address of this
// function's own copy, so a change made to it does not reach the caller. The const char * first
// argument keeps calls apart from the write() of unistd.h.
WriteResult write(const char *word, const std::string &file, int homeFromEnv,
                  home_spelling *spelling = nullptr) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int rc = writeAlias(word, file.c_str(), &homeFromEnv, spelling);
    // Text still buffered in stdout has to come out while the capture is in place.
    fflush(stdout);
    std::string out = testing::internal::GetCapturedStdout();
    return {rc, out, testing::internal::GetCapturedStderr()};
}

TEST(WriteAlias, AppendsAndReadsBack) {
    zubtest::TempDir dir;
    CwdGuard guard;
    setenv("HOME", dir.path.c_str(), 1);
    home_spelling spelling;
    home_spelling_set(&spelling, dir.path.c_str());
    zubtest::make_dirs(dir / "my work/proj");
    // writeAlias is given no directory: it records the current one, so the test has to move there
    // first. The blank in "my work" checks that such a path survives the round trip.
    ASSERT_EQ(chdir((dir / "my work/proj").c_str()), 0);
    std::string file = dir / "alias.zub";
    zubtest::write_file(file, "old /old\n");

    WriteResult r = write("proj", file, 1, &spelling);
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.out, "Zub: " + dir / "my work/proj" + " added to aliasfile " + file + "\n");
    EXPECT_EQ(r.err, "");
    // Without a home spelling and with the flag at 0, the same full path is recorded as in the
    // first call.
    r = write("p2", file, 0);
    EXPECT_EQ(r.rc, 0);
    // The line that was there before is kept, and new aliases follow in the order of the calls.
    EXPECT_EQ(zubtest::read_file(file),
              "old /old\nproj " + dir / "my work/proj" + "\np2 " + dir / "my work/proj" + "\n");

    nameset *perfect = namesetNew(), *wild = namesetNew();
    scanaliasfile("proj", file.c_str(), perfect, wild, 0);
    EXPECT_EQ(contents(perfect), Strings{dir / "my work/proj"});
    freeNameset(perfect, 1);
    freeNameset(wild, 1);
}

// Two kinds of refusal, both returning -1 with a message on stderr: a file that cannot be opened
// because its directory "no" does not exist, and a word that is empty, holds a blank or tab, or is
// too long.
TEST(WriteAlias, RefusesWhatCannotBeWrittenOrReadBack) {
    zubtest::TempDir dir;
    const std::string denied =
        "Zub: error: Write access to file " + dir / "no/alias.zub" + " denied.\n";
    WriteResult r = write("proj", dir / "no/alias.zub", 1);
    EXPECT_EQ(r.rc, -1);
    EXPECT_EQ(r.err, denied);
    EXPECT_EQ(r.out, "");

    const std::string word = "Zub: error: An alias must be one word of at most 255 characters.\n";
    // One character over the limit of 255; the last check of this test shows that 255 itself is
    // accepted.
    const std::string longWord(256, 'w');
    for (const char *bad : {"", "two words", "tab\tword", longWord.c_str()}) {
        r = write(bad, dir / "alias.zub", 1);
        EXPECT_EQ(r.rc, -1) << bad;
        EXPECT_EQ(r.err, word) << bad;
        // The word is checked before the file is opened for writing, so a refused alias does not
        // leave an empty file behind.
        EXPECT_FALSE(zubtest::file_exists(dir / "alias.zub")) << bad;
    }
    // Has to follow the loop, because a successful write creates the file whose absence the loop
    // checks.
    EXPECT_EQ(write(std::string(255, 'w').c_str(), dir / "alias.zub", 1).rc, 0);
}

}  // namespace
