/* Tree-file edits on real directories: appending the current directory, making and
 * removing directories with the removal prompt, and rewriting tree files without a
 * directory. */
#include "data/treeedit.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/common.h"
#include "harness.h"
#include "namesets.h"
#include "records/Text.h"
#include "unit/treefs.h"

namespace {

using zubtest::contents;
using zubtest::setOf;

using zubtest::file_exists;
using zubtest::make_dirs;
using zubtest::read_file;
using zubtest::TempDir;
using zubtest::write_file;

/* Feeds input to standard input while body runs, then gives the old one back. */
template <typename Body>
void withInput(const std::string &dir, const std::string &input, Body body) {
    // The answers go into a file that takes the place of stdin. If it cannot be opened, the ASSERT
    // returns from here and body never runs.
    std::string name = dir + "/.input";
    write_file(name, input);
    int saved = dup(0);
    ASSERT_NE(freopen(name.c_str(), "r", stdin), nullptr);
    body();
    dup2(saved, 0);
    close(saved);
    // A body that reads to the end leaves the end-of-file mark set on stdin, and later reads would
    // see it even on the restored descriptor.
    clearerr(stdin);
    unlink(name.c_str());
}

// Each test gets its own temporary directory, with HOME pointing to it. restore is declared before
// t, so it is constructed first and destroyed last, after the directory object is gone.
class Edit : public testing::Test {
   protected:
    treefs::Restore restore{{"HOME"}};
    TempDir t;
    int homeFromEnv = 1;
    void SetUp() override { setenv("HOME", t.path.c_str(), 1); }
    std::string added(const std::string &path, const std::string &file) {
        return "Zub: " + path + " added to file " + file + "\n";
    }
};

TEST_F(Edit, AddCurrentDirectoryAndItsParents) {
    make_dirs(t / "a/b/c");
    std::string tree = t / "tree";
    write_file(tree, "/kept\n");
    ASSERT_EQ(chdir((t / "a/b/c").c_str()), 0);
    // With 0 as the last argument just the current directory is appended; with 1, as below, its
    // ancestors follow it, deepest first.
    treefs::Output o =
        treefs::capture([&] { addCurPathToFile(tree.c_str(), &homeFromEnv, nullptr, 0); });
    EXPECT_EQ(o.out, added(t / "a/b/c", tree));
    EXPECT_EQ(read_file(tree), "/kept\n" + t / "a/b/c" + "\n");

    o = treefs::capture([&] { addCurPathToFile(tree.c_str(), &homeFromEnv, nullptr, 1); });
    // The second call does not look for lines already present, so a/b/c is listed twice.
    std::string want = "/kept\n" + t / "a/b/c" + "\n", said;
    // Every ancestor up to, not including, the root.
    for (std::string p = t / "a/b/c"; p.size() > 1; p = p.substr(0, p.rfind('/'))) {
        // Cutting at the last slash turns "/tmp/a" into "/tmp" and that into an empty string,
        // which ends the loop.
        want += p + "\n";
        said += added(p, tree);
    }
    EXPECT_EQ(read_file(tree), want);
    EXPECT_EQ(o.out, said);

    ASSERT_EQ(chdir("/"), 0);
    o = treefs::capture([&] { addCurPathToFile(tree.c_str(), &homeFromEnv, nullptr, 1); });
    EXPECT_EQ(o.out, added("/", tree));
    EXPECT_EQ(read_file(tree), want + "/\n");
}

TEST_F(Edit, AddToFileThatCannotBeOpened) {
    // The directory of the file is missing, so the file cannot be created. One message is given
    // for the whole call, not one for each ancestor.
    std::string tree = t / "nodir/tree";
    treefs::Output o =
        treefs::capture([&] { addCurPathToFile(tree.c_str(), &homeFromEnv, nullptr, 1); });
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "Zub: error: Write access to file " + tree + " denied.\n");
}

TEST_F(Edit, CurrentDirectoryTooLongForAPath) {
    // Each step adds 101 characters, so the result has DD_MAXPATH characters or slightly more and
    // leaves no room for a terminating null in a buffer of that size.
    std::string deep = t.path;
    while (deep.size() < DD_MAXPATH) deep += "/" + std::string(100, 'd');
    make_dirs(deep + "/x");
    std::string tree = t / "tree";
    ASSERT_EQ(chdir(deep.c_str()), 0);
    treefs::Output o =
        treefs::capture([&] { addCurPathToFile(tree.c_str(), &homeFromEnv, nullptr, 1); });
    EXPECT_EQ(o.err,
              "Zub: error: can't determine the current directory.\nZub: path probably too long.\n");
    // The current directory is found before the file is opened, so a failure does not leave an
    // empty tree file behind.
    EXPECT_FALSE(file_exists(tree));

    write_file(tree, deep + "/x\n");
    // The relative name x is valid here, but its full path is too long. Nothing may be removed
    // then, neither the directory nor its line, and the current directory stays.
    char path[DD_MAXPATH] = "x";
    o = treefs::capture([&] { deleteDir(path, tree.c_str(), 0, &homeFromEnv, nullptr); });
    EXPECT_EQ(o.err,
              "Zub: error: can't determine path in directory x\nZub: path probably too long.\n");
    EXPECT_TRUE(file_exists(deep + "/x"));
    EXPECT_EQ(read_file(tree), deep + "/x\n");
    EXPECT_EQ(treefs::cwd(), deep);
}

TEST_F(Edit, MakeDirAddsItOnce) {
    std::string tree = t / "tree";
    std::string start = treefs::cwd();
    char path[DD_MAXPATH];
    snprintf(path, sizeof path, "%s//new/", t.path.c_str());
    treefs::Output o = treefs::capture([&] { makeDir(path, tree.c_str(), &homeFromEnv, nullptr); });
    EXPECT_EQ(o.out, added(t / "new", tree));
    EXPECT_EQ(read_file(tree), t / "new" + "\n");
    EXPECT_EQ(treefs::cwd(), start);

    // The directory exists now, so making it fails and the tree file gets no second line.
    snprintf(path, sizeof path, "%s/new", t.path.c_str());
    o = treefs::capture([&] { makeDir(path, tree.c_str(), &homeFromEnv, nullptr); });
    EXPECT_EQ(o.err, "Zub: error: Permission denied to create directory " + t / "new" + "\n");
    EXPECT_EQ(read_file(tree), t / "new" + "\n");
}

TEST_F(Edit, DeleteDirNotRecursive) {
    make_dirs(t / "x/full/sub");
    make_dirs(t / "x/empty");
    write_file(t / "file", "x");
    std::string tree = t / "tree";
    std::string lines = t / "x" + "\n" + t / "x/empty" + "\n" + t / "x/full" + "\n";
    write_file(tree, lines);
    char path[DD_MAXPATH];

    snprintf(path, sizeof path, "%s", (t / "file").c_str());
    treefs::Output o =
        treefs::capture([&] { deleteDir(path, tree.c_str(), 0, &homeFromEnv, nullptr); });
    EXPECT_EQ(o.err, "Zub: " + t / "file" + " is not a directory.\n");

    // full still holds sub, so a removal without recursion fails, and its line must stay as the
    // directory does.
    snprintf(path, sizeof path, "%s", (t / "x/full").c_str());
    o = treefs::capture([&] { deleteDir(path, tree.c_str(), 0, &homeFromEnv, nullptr); });
    EXPECT_EQ(o.err, "Zub: error: Permission denied to remove directory " + t / "x/full" + "\n");
    EXPECT_EQ(read_file(tree), lines);

    // A relative name is stored in its full form.
    ASSERT_EQ(chdir((t / "x").c_str()), 0);
    snprintf(path, sizeof path, "empty/");
    o = treefs::capture([&] { deleteDir(path, tree.c_str(), 0, &homeFromEnv, nullptr); });
    EXPECT_EQ(o.out, "Zub: Removed directory " + t / "x/empty" + "\n");
    EXPECT_EQ(o.err, "");
    EXPECT_FALSE(file_exists(t / "x/empty"));
    EXPECT_EQ(read_file(tree), t / "x" + "\n" + t / "x/full" + "\n");
    EXPECT_EQ(treefs::cwd(), t / "x");
}

TEST_F(Edit, RecursiveRemovalAsksFirst) {
    const struct {
        const char *input;
        // prompts is how many times the question appears. Two empty lines give three: one at the
        // start and one after each, with the end of input then refusing. "q" gives two: it is no
        // answer, and the end follows.
        int prompts;
        bool removed;
    } cases[] = {
        {"y\n", 1, true},
        {"Yes please\n", 1, true},
        {"n\n", 1, false},
        {"No\n", 1, false},
        {"\nmaybe\ny\n", 3, true},  // an empty line or another answer asks
                                    // again
        {"", 1, false},             // end of input is a refusal
        {"\n\n", 3, false},
        {"q", 2, false},
    };
    for (const auto &c : cases) {
        std::string dir = t / "victim";
        make_dirs(dir + "/a/b");
        write_file(dir + "/a/file", "x");
        std::string tree = t / "tree";
        write_file(tree, "/other\n" + dir + "\n" + dir + "/a\n" + dir + "/a/b\n");
        char path[DD_MAXPATH];
        snprintf(path, sizeof path, "%s", dir.c_str());
        treefs::Output o;
        withInput(t.path, c.input, [&] {
            o = treefs::capture([&] { deleteDir(path, tree.c_str(), 1, &homeFromEnv, nullptr); });
        });
        std::string prompt = "Zub: Recursively remove " + dir + "  Are you sure? y/n :", want;
        for (int i = 0; i < c.prompts; i++) want += prompt;
        EXPECT_EQ(o.out, want) << c.input;
        EXPECT_EQ(o.err, "") << c.input;
        EXPECT_EQ(file_exists(dir), !c.removed) << c.input;
        EXPECT_EQ(read_file(tree),
                  c.removed ? "/other\n" : "/other\n" + dir + "\n" + dir + "/a\n" + dir + "/a/b\n")
            << c.input;
        // A refused case leaves the directory behind, and it must not carry over into the next.
        zubtest::remove_tree(dir);
    }
}

TEST_F(Edit, RmTreeRemovesLinksNotWhatTheyReach) {
    std::string dir = t / "tree";
    make_dirs(dir + "/a/b/c");
    make_dirs(dir + "/.dot");
    write_file(dir + "/a/b/file", "x");
    write_file(dir + "/top", "x");
    make_dirs(t / "outside/inner");
    write_file(t / "outside/inner/keep", "keep");
    ASSERT_EQ(symlink((t / "outside").c_str(), (dir + "/a/out").c_str()), 0);
    ASSERT_EQ(symlink((t / "outside/inner/keep").c_str(), (dir + "/filelink").c_str()), 0);
    // This link points back to the top, so following links would walk in a circle.
    ASSERT_EQ(symlink(dir.c_str(), (dir + "/a/b/loop").c_str()), 0);
    std::string start = treefs::cwd();
    treefs::Output o = treefs::capture([&] { rmTree(dir.c_str()); });
    EXPECT_EQ(o.err, "");
    // rmTree empties the directory, hidden entries included, but leaves the directory itself
    // standing.
    EXPECT_TRUE(zubtest::dir_entries(dir).empty());
    EXPECT_EQ(read_file(t / "outside/inner/keep"), "keep");
    EXPECT_EQ(treefs::cwd(), t.path);  // the parent of the directory emptied
    ASSERT_EQ(chdir(start.c_str()), 0);

    // A link given as the tree itself is not entered either.
    ASSERT_EQ(symlink((t / "outside").c_str(), (t / "link").c_str()), 0);
    rmTree((t / "link").c_str());
    EXPECT_EQ(read_file(t / "outside/inner/keep"), "keep");
    EXPECT_EQ(treefs::cwd(), start);
}

TEST_F(Edit, RmTreeReportsWhatStays) {
    if (geteuid() == 0) GTEST_SKIP() << "root removes everything";
    std::string dir = t / "tree";
    make_dirs(dir + "/locked/sub");
    write_file(dir + "/locked/file", "x");
    make_dirs(dir + "/free");
    // Without write permission the entries of locked can be listed but not unlinked. The mode is
    // put back right after the call so that they can be removed later.
    chmod((dir + "/locked").c_str(), 0555);
    treefs::Output o = treefs::capture([&] { rmTree(dir.c_str()); });
    chmod((dir + "/locked").c_str(), 0755);
    // Messages give the bare entry name, not its path. They are searched for one by one because
    // the order of directory entries is not fixed.
    EXPECT_NE(o.err.find("Zub: error: Permission denied to remove file file\n"), o.err.npos);
    EXPECT_NE(o.err.find("Zub: error: Permission denied to remove directory sub\n"), o.err.npos);
    // A failure in one subtree does not stop the removal of its siblings.
    EXPECT_FALSE(file_exists(dir + "/free"));
}

TEST_F(Edit, CleanTreeFileNormalisesAndRemoves) {
    std::string tree = t / "tree";
    write_file(tree, "/a\r\n\n/a/b/\n//c\\d\n/A/x\n\n/ab");
    // The comparison ignores letter case here, so /A/x goes with /a and /a/b, while /ab only
    // shares the first letters and stays. Empty lines and the carriage return vanish, and the last
    // line gains its newline.
    cleanTreeFile(tree.c_str(), "/a");
    // Slashes are tidied; a backslash is a character of the name and stays.
    EXPECT_EQ(read_file(tree), "/c\\d\n/ab\n");

    std::string missing = t / "missing";
    // A missing file is reported, yet exists empty afterwards.
    treefs::Output o = treefs::capture([&] { cleanTreeFile(missing.c_str(), "/a"); });
    EXPECT_EQ(o.err, "Zub: error: Permission denied to open file " + missing + "\n");
    EXPECT_EQ(read_file(missing), "");
    EXPECT_TRUE(file_exists(missing));
}

/* The watcher's batches: whole subtrees go by their exact names, additions go to the end,
 * and lines about to be added are not kept twice when asked. */
TEST_F(Edit, EditTreeFileDropsSubtreesExactlyAndAppends) {
    std::string tree = t / "tree";
    struct {
        const char *what;
        std::vector<std::string> gone, added;
        // With unique set, an old line equal to an added one is dropped before the appending. So
        // /ab moves from its old place to the end, after /c d, and is not listed twice.
        int unique;
        const char *expected;
    } cases[] = {
        {"only added: appended", {}, {"/n", "/n/m"}, 0, "/a\n/a/b\n/A/x\n/ab\n/c d\n/n\n/n/m\n"},
        {"subtree gone, letter case and sibling prefix kept", {"/a"}, {}, 0, "/A/x\n/ab\n/c d\n"},
        {"several gone, one added", {"/ab", "/c d"}, {"/z"}, 0, "/a\n/a/b\n/A/x\n/z\n"},
        {"inner directory gone", {"/a/b"}, {}, 0, "/a\n/A/x\n/ab\n/c d\n"},
        {"unique: an added line listed already is not doubled",
         {},
         {"/ab", "/new"},
         1,
         "/a\n/a/b\n/A/x\n/c d\n/ab\n/new\n"},
    };
    for (const auto &c : cases) {
        write_file(tree, "/a\n/a/b\n/A/x\n/ab\n/c d\n");
        // The comparison is exact, unlike in cleanTreeFile: /A/x survives the removal of /a.
        EXPECT_EQ(editTreeFile(tree.c_str(), c.gone, c.added, c.unique), 0) << c.what;
        EXPECT_EQ(read_file(tree), c.expected) << c.what;
    }
}

/* The watcher's rescan of a root: the root's old lines and the scan's new ones change
 * places in one rewrite; a root the scan leaves out (NULL) only adds. */
TEST_F(Edit, ReplaceTreeSubtreeSwapsTheRootsLinesInOneRewrite) {
    std::string tree = t / "tree";
    // The scan is passed as a buffer with its length, already in the form of tree-file lines, and
    // is appended as it stands.
    const std::string scan = "/a\n/a/new\n";
    struct {
        const char *what;
        // With /a as root the old /a and /a/b go before the scan is appended. With a null root
        // they stay, so /a is listed twice.
        const char *root;
        const char *expected;
    } cases[] = {
        {"the root's lines replaced, letter case and sibling prefix kept", "/a",
         "/A/x\n/ab\n/c d\n/a\n/a/new\n"},
        {"no root line: only added", nullptr, "/a\n/a/b\n/A/x\n/ab\n/c d\n/a\n/a/new\n"},
    };
    for (const auto &c : cases) {
        write_file(tree, "/a\n/a/b\n/A/x\n/ab\n/c d\n");
        EXPECT_EQ(replaceTreeSubtree(tree.c_str(), c.root, scan.data(), scan.size()), 0) << c.what;
        EXPECT_EQ(read_file(tree), c.expected) << c.what;
    }
    /* The watcher's first start, before any scan: made, and no error told. */
    std::string missing = t / "none";
    treefs::Output o = treefs::capture(
        [&] { EXPECT_EQ(replaceTreeSubtree(missing.c_str(), "/a", scan.data(), scan.size()), 0); });
    EXPECT_EQ(read_file(missing), scan);
    EXPECT_EQ(o.err, "");
    std::string other = t / "none2";
    o = treefs::capture([&] { EXPECT_EQ(editTreeFile(other.c_str(), {"/x"}, {"/a"}, 1), 0); });
    EXPECT_EQ(read_file(other), "/a\n");
    EXPECT_EQ(o.err, "");
}

TEST_F(Edit, CleanTreeFileLeavesUnreadableFileAlone) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
    std::string tree = t / "tree";
    write_file(tree, "/a\n/b\n");
    // Mode 0200 allows writing but not reading. A rewrite after the failed read would replace the
    // list with nothing, so the file must be left alone.
    chmod(tree.c_str(), 0200);
    treefs::Output o = treefs::capture([&] { cleanTreeFile(tree.c_str(), "/a"); });
    chmod(tree.c_str(), 0644);
    EXPECT_EQ(o.err, "Zub: error: Permission denied to open file " + tree + "\n");
    EXPECT_EQ(read_file(tree), "/a\n/b\n");
}

}  // namespace
