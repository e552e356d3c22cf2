/* The disk scanner on real directory trees: line order, relative files, excludes, links,
 * awkward names, the temporary-directory fallback and whole-file replacement. */
#include "data/scanner.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/common.h"
#include "harness.h"
#include "records/Text.h"
#include "unit/treefs.h"

namespace {

using zubtest::make_dirs;
using zubtest::TempDir;
using zubtest::write_file;

// Expected on standard error when neither the requested tree file nor a fallback could be written.
const char kTreeFileDenied[] =
    "Zub: error: Write access to tree-file denied.\nZub: Set TEMP environment variable if "
    "this is a read-only disk.\n";

/* The scan's settings as the driver takes them from the temporary variables the test set;
 * the default threads, pseudo file systems not entered. */
scan_settings settingsFromEnvironment(home_spelling *spelling = nullptr) {
    scan_settings s = {};
    s.home = spelling;
    // The array order is the order in which the fallback tries them. getenv gives NULL for an
    // unset variable, and its pointers may go stale after a setenv, so the settings are built anew
    // for each scan.
    s.tempDirs[0] = getenv("TEMP");
    s.tempDirs[1] = getenv("TMP");
    s.tempDirs[2] = getenv("TMPDIR");
    return s;
}

// treefile differs from the requested name when the scan fell back to a temporary directory.
struct ScanResult {
    std::string treefile; /* the name scanDisk left in the caller's buffer */
    treefs::Output output;
};

/* Every test runs with HOME in its own tree and the temporary variables under control. */
class Scan : public testing::Test {
   protected:
    // Declared first, so it is built before SetUp changes these variables and destroyed after the
    // other members.
    treefs::Restore restore{{"HOME", "TEMP", "TMP", "TMPDIR"}};
    TempDir t;
    // TearDown releases the entries too, so a test may add only heap strings such as those from
    // textNew.
    nameset *excludes = namesetNew();
    home_spelling spelling = {}; /* off until a test gives HOME */

    void SetUp() override {
        setenv("HOME", t.path.c_str(), 1);
        unsetenv("TEMP");
        unsetenv("TMP");
        unsetenv("TMPDIR");
    }
    void TearDown() override { freeNameset(excludes, 1); }

    ScanResult scan(const std::string &start, const std::string &treefile, int relative = 0,
                    int append = 0) {
        // scanDisk gets writable buffers of DD_MAXPATH bytes because it may put another name into
        // tree; that is why the result is copied out after the call.
        char path[DD_MAXPATH], tree[DD_MAXPATH];
        snprintf(path, sizeof path, "%s", start.c_str());
        snprintf(tree, sizeof tree, "%s", treefile.c_str());
        int homeFromEnv = 1;
        std::string before = treefs::cwd();
        ScanResult r;
        scan_settings settings = settingsFromEnvironment(&spelling);
        r.output = treefs::capture(
            [&] { scanDisk(path, tree, relative, append, &homeFromEnv, excludes, &settings); });
        EXPECT_EQ(treefs::cwd(), before) << "the scan must return where it started";
        r.treefile = tree;
        return r;
    }
    std::string announce(const std::string &start) {
        return "Zub: Please wait. Scanning disk. Building treedata-file from " + start + "\n";
    }
};

std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// The slash test keeps out a sibling with the same beginning: /r/skipper is not below /r/skip. A
// path is not below itself, and dir must come without a final slash.
bool below(const std::string &path, const std::string &dir) {
    return path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 &&
           path[dir.size()] == '/';
}

TEST_F(Scan, DepthFirstEachDirectoryBeforeItsSubtree) {
    std::string root = t / "root";
    for (const char *d : {"b/x/deep", "b/y", "a", ".hidden/in", "c"}) make_dirs(root + "/" + d);
    write_file(root + "/file.txt", "x");
    write_file(root + "/b/notes", "x");

    ScanResult r = scan(root, t / "treedata.zub");
    // Standard error: standard output may be what a completion or a pipe reads.
    EXPECT_EQ(r.output.err, announce(root));
    EXPECT_EQ(r.output.out, "");
    std::vector<std::string> got = treefs::lines(t / "treedata.zub");

    std::vector<std::string> want;
    for (const char *d :
         {"", "/b", "/b/x", "/b/x/deep", "/b/y", "/a", "/.hidden", "/.hidden/in", "/c"})
        want.push_back(root + d);
    // Sibling order depends on the file system, so the lines are compared sorted here and their
    // order is checked separately below.
    ASSERT_EQ(sorted(got), sorted(want));
    EXPECT_EQ(got[0], root);
    // A directory's subtree follows it as one block.
    for (size_t i = 0; i < got.size(); i++) {
        // j steps over the run of lines below got[i]; a later line below it would mean that the
        // subtree was split. If /b, /b/x, /b/x/deep, /b/y are followed by /a, the run of /b ends
        // there and nothing of /b may come after.
        size_t j = i + 1;
        while (j < got.size() && below(got[j], got[i])) j++;
        for (; j < got.size(); j++) EXPECT_FALSE(below(got[j], got[i])) << got[j];
    }
    // Siblings come in the order the directory lists them.
    std::vector<std::string> listed, top;
    for (const auto &name : zubtest::dir_entries(root))
        if (name != "file.txt") listed.push_back(root + "/" + name);
    for (const auto &line : got)
        if (below(line, root) && line.find('/', root.size() + 1) == std::string::npos)
            top.push_back(line);
    EXPECT_EQ(top, listed);
}

TEST_F(Scan, RelativeFileStartsWithEmptyLine) {
    std::string root = t / "proj";
    make_dirs(root + "/src/lib");
    // The final slash of the start is dropped in the announcement. The empty first line stands for
    // the start itself, and the others are relative to it.
    ScanResult r = scan(root + "/", root + "/rtdata.zub", 1);
    EXPECT_EQ(r.output.err, announce(root));
    EXPECT_EQ(zubtest::read_file(root + "/rtdata.zub"), "\nsrc\nsrc/lib\n");
}

TEST_F(Scan, ScanningTheRoot) {
    // The root is the one start path that ends with '/'; a private root shows it.
    if (geteuid() != 0) GTEST_SKIP() << "needs chroot";
    make_dirs(t / "a/b");
    make_dirs(t / ".c");
    for (int relative : {0, 1}) {
        pid_t pid = fork();
        if (pid == 0) {
            // Standard output is redirected first, because /dev/null can no longer be reached by
            // that name after the chroot. Doing this in a child keeps the root of the test process
            // as it was.
            if (!freopen("/dev/null", "w", stdout) || chroot(t.path.c_str()) != 0 ||
                chdir("/") != 0)
                _exit(1);
            home_spelling spelling;
            home_spelling_set(&spelling, getenv("HOME"));
            // The child's /treedata.zub is the file that the parent reads as t / "treedata.zub".
            char path[DD_MAXPATH] = "/", tree[DD_MAXPATH] = "/treedata.zub";
            int homeFromEnv = 1;
            scan_settings settings = settingsFromEnvironment(&spelling);
            scanDisk(path, tree, relative, 0, &homeFromEnv, excludes, &settings);
            // Leaves without running the fixture's teardown and destructors, which are the
            // parent's to run.
            _exit(0);
        }
        int status;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        std::vector<std::string> got = treefs::lines(t / "treedata.zub");
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got[0], relative ? "" : "/");
        EXPECT_EQ(sorted(got),
                  relative ? sorted({"", "a", "a/b", ".c"}) : sorted({"/", "/a", "/a/b", "/.c"}));
    }
}

TEST_F(Scan, ReplacesOrAppends) {
    std::string root = t / "r";
    make_dirs(root + "/s");
    write_file(t / "tree", "old\n");
    scan(root, t / "tree", 0, 1);
    EXPECT_EQ(zubtest::read_file(t / "tree"), "old\n" + root + "\n" + root + "/s\n");
    scan(root, t / "tree");
    EXPECT_EQ(zubtest::read_file(t / "tree"), root + "\n" + root + "/s\n");
    // The file is replaced whole: nothing is left beside it, not even its lock file.
    EXPECT_EQ(sorted(zubtest::dir_entries(t.path)), sorted({"r", "tree"}));
}

TEST_F(Scan, ExcludesCoverSubtreeButNotSameTextSiblings) {
    std::string root = t / "r";
    for (const char *d : {"skip/sub", "skipper/sub", "Keep/Out", "other"})
        make_dirs(root + "/" + d);
    addToNamesetArray(textNew((root + "/skip").c_str()), excludes);
    addToNamesetArray(textNew((root + "/keep/out").c_str()), excludes);  // letter case ignored
    scan(root, t / "tree");
    std::vector<std::string> want;
    // The exclude /skip takes skip and skip/sub but leaves skipper. Keep stays as well, since only
    // its child is excluded.
    for (const char *d : {"", "/skipper", "/skipper/sub", "/Keep", "/other"})
        want.push_back(root + d);
    EXPECT_EQ(sorted(treefs::lines(t / "tree")), sorted(want));
}

TEST_F(Scan, LinksToDirectoriesAreNotFollowed) {
    std::string root = t / "r";
    make_dirs(root + "/a");
    make_dirs(t / "outside/inner");
    // This link points back at an ancestor, so following it would lead round in a circle.
    ASSERT_EQ(symlink(root.c_str(), (root + "/a/loop").c_str()), 0);
    ASSERT_EQ(symlink((t / "outside").c_str(), (root + "/out").c_str()), 0);
    ASSERT_EQ(symlink("a", (root + "/rel").c_str()), 0);
    ScanResult r = scan(root, t / "tree");
    EXPECT_EQ(r.output.err, announce(root));
    EXPECT_EQ(sorted(treefs::lines(t / "tree")), sorted({root, root + "/a"}));
}

TEST_F(Scan, StartThroughLinkIsScanned) {
    make_dirs(t / "real/sub");
    ASSERT_EQ(symlink((t / "real").c_str(), (t / "via").c_str()), 0);
    scan(t / "via", t / "tree");
    // The walk reads where it really is, and comes back to where it started.
    EXPECT_EQ(treefs::lines(t / "tree"), std::vector<std::string>({t / "real", t / "real/sub"}));
}

TEST_F(Scan, NamesWithLineBreaksAreLeftOutWithTheirSubtree) {
    std::string root = t / "r";
    // The tree file holds one path per line, so a line break in a name would read back as two
    // paths. The directory sub has the break in its path as well.
    for (const char *d : {"bad\nname/sub", "cr\rname", "good"}) make_dirs(root + "/" + d);
    scan(root, t / "tree");
    EXPECT_EQ(sorted(treefs::lines(t / "tree")), sorted({root, root + "/good"}));
}

TEST_F(Scan, DirectoryThatCannotBeEnteredIsLeftOut) {
    if (geteuid() == 0) GTEST_SKIP() << "root enters every directory";
    std::string root = t / "r";
    make_dirs(root + "/locked/sub");
    make_dirs(root + "/open");
    chmod((root + "/locked").c_str(), 0);
    scan(root, t / "tree");
    // Gives the access back so that the directory can be removed with the rest of the tree.
    chmod((root + "/locked").c_str(), 0755);
    EXPECT_EQ(sorted(treefs::lines(t / "tree")), sorted({root, root + "/open"}));
}

TEST_F(Scan, OverlongPathReportedAndWalkGoesOn) {
    std::string root = t / "r";
    std::string deep = root;
    std::string name(200, 'n');
    while (deep.size() < DD_MAXPATH) deep += "/" + name;
    make_dirs(deep + "/below");
    make_dirs(root + "/zz");
    ScanResult r = scan(root, t / "tree");
    EXPECT_EQ(r.output.err, announce(root));
    // Each level adds 201 characters, a slash and the name. The report comes once: nothing beneath
    // the first directory that does not fit is reported again.
    EXPECT_EQ(r.output.out, "Zub: error: finddirs(): can't determine path in directory " + name +
                                "\nZub: path probably too long.\n");
    std::vector<std::string> got = treefs::lines(t / "tree");
    for (const auto &line : got) EXPECT_LT(line.size(), (size_t)DD_MAXPATH);
    EXPECT_NE(std::find(got.begin(), got.end(), root + "/zz"), got.end());
    // Counts the levels that still fit. With 1000 characters left after root, 1000 / 201 gives 4
    // lines.
    EXPECT_EQ(std::count_if(got.begin(), got.end(),
                            [&](const std::string &l) { return l.find(name) != l.npos; }),
              (long)((DD_MAXPATH - root.size()) / 201));
}

TEST_F(Scan, PathsInTheSpellingOfHome) {
    // HOME reaches the home directory through a link; getcwd reports the physical path,
    // which is shown in HOME's spelling wherever it begins a path.
    make_dirs(t / "vol/me/src");
    make_dirs(t / "vol/meow");
    ASSERT_EQ(symlink((t / "vol/me").c_str(), (t / "home").c_str()), 0);
    setenv("HOME", (t / "home").c_str(), 1);
    home_spelling_set(&spelling, getenv("HOME"));
    scan(t / "vol", t / "tree");
    // The prefix is replaced as text: vol/me becomes home, vol/me/src becomes home/src and
    // vol/meow becomes homeow. vol itself is shorter than the prefix and stays.
    EXPECT_EQ(sorted(treefs::lines(t / "tree")),
              sorted({t / "vol", t / "home", t / "home/src", t / "homeow"}));
}

TEST_F(Scan, StartThatIsNoDirectory) {
    write_file(t / "file", "x");
    for (std::string start : {t / "file", t / "missing"}) {
        ScanResult r = scan(start, t / "tree");
        EXPECT_EQ(r.output.out, "");
        // This error takes the place of the announcement, and no tree file is created, so a bad
        // start leaves no empty data behind.
        EXPECT_EQ(r.output.err, "Zub: error: Permission denied to open directory " + start + "\n");
        EXPECT_FALSE(zubtest::file_exists(t / "tree"));
    }
}

TEST_F(Scan, TemporaryDirectoryFallbackInOrder) {
    std::string root = t / "r";
    make_dirs(root);
    for (const char *d : {"temp", "tmp", "tmpdir"}) make_dirs(t / d);
    // An unset variable and one that names a missing directory are both passed over: in the last
    // case TEMP is set but leads nowhere, and TMPDIR is taken.
    const struct {
        const char *temp, *tmp, *tmpdir;
        const char *used;
    } cases[] = {
        {"temp", "tmp", "tmpdir", "temp"},
        {nullptr, "tmp", "tmpdir", "tmp"},
        {nullptr, nullptr, "tmpdir", "tmpdir"},
        {"missing", nullptr, "tmpdir", "tmpdir"},
    };
    for (const auto &c : cases) {
        auto dir = [&](const char *name) { return name ? (t / name) : std::string(); };
        treefs::setOrUnset("TEMP", c.temp ? dir(c.temp).c_str() : nullptr);
        treefs::setOrUnset("TMP", c.tmp ? dir(c.tmp).c_str() : nullptr);
        treefs::setOrUnset("TMPDIR", c.tmpdir ? dir(c.tmpdir).c_str() : nullptr);
        // The fallback lies in a private directory of this user's below the variable's.
        std::string privateDir = t / c.used + "/zub-" + std::to_string(geteuid());
        make_dirs(privateDir);
        // A directory open to others is refused, so the mode is set here whatever the umask left.
        chmod(privateDir.c_str(), 0700);
        std::string used = privateDir + "/treedata.zub";
        write_file(used, "old\n");
        // Append asked for, yet the fallback file is started afresh.
        ScanResult r = scan(root, t / "nodir/treedata.zub", 0, 1);
        EXPECT_EQ(r.treefile, used) << c.used;
        EXPECT_EQ(r.output.err, announce(root));
        EXPECT_EQ(zubtest::read_file(used), root + "\n") << c.used;
        unlink(used.c_str());
    }
}

TEST_F(Scan, FallbackRefusesWhatOthersPlanted) {
    std::string root = t / "r";
    make_dirs(root);
    make_dirs(t / "shared");
    make_dirs(t / "mine");
    make_dirs(t / "victim");
    // This file and the next tell whether the scan wrote through a planted link; their text must
    // be the same after each case.
    write_file(t / "victim/treedata.zub", "precious\n");
    write_file(t / "precious", "precious\n");
    // The old place of the fallback file: never looked at again.
    ASSERT_EQ(symlink((t / "precious").c_str(), (t / "shared/treedata.zub").c_str()), 0);
    const std::string uid = std::to_string(geteuid());
    // The name is made of a fixed prefix and the user id, so it can be occupied beforehand; each
    // case plants something different under it.
    const std::string planted = t / "shared/zub-" + uid;
    const std::string refused =
        "Zub: error: " + planted + " is not a private directory of your own; it is not used.\n";
    const struct {
        const char *what;
        std::function<void()> plant;
        bool rootOnly;
    } cases[] = {
        {"a link to another directory",
         [&] { ASSERT_EQ(symlink((t / "victim").c_str(), planted.c_str()), 0); }, false},
        {"a directory open to others",
         [&] {
             make_dirs(planted);
             chmod(planted.c_str(), 0777);
         },
         false},
        {"another user's directory",
         [&] {
             make_dirs(planted);
             chmod(planted.c_str(), 0700);
             ASSERT_EQ(chown(planted.c_str(), 65534, 65534), 0);
         },
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Giving a directory to another user needs root; without it the other cases still run.
        if (c.rootOnly && geteuid() != 0) continue;
        c.plant();
        // TEMP leads to the planted name and is refused, TMP is passed over without a message, and
        // TMPDIR is left to succeed.
        setenv("TEMP", (t / "shared").c_str(), 1);
        setenv("TMP", std::string(DD_MAXPATH, 'x').c_str(), 1);  // too long: skipped
        setenv("TMPDIR", (t / "mine").c_str(), 1);
        ScanResult r = scan(root, t / "nodir/tree");
        EXPECT_EQ(r.output.err, announce(root) + refused);
        // The fallback file is named treedata.zub even though tree was asked for. Its directory
        // did not exist before the first case, so the modes checked below show how the scan
        // creates both.
        EXPECT_EQ(r.treefile, t / "mine/zub-" + uid + "/treedata.zub");
        EXPECT_EQ(zubtest::read_file(r.treefile), root + "\n");
        struct stat st;
        ASSERT_EQ(stat((t / "mine/zub-" + uid).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        ASSERT_EQ(stat(r.treefile.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);

        // Now no fallback is left: the caller's buffer keeps the requested name, and the refusal
        // is followed by the write error.
        unsetenv("TMPDIR");
        r = scan(root, t / "nodir/tree");
        EXPECT_EQ(r.treefile, t / "nodir/tree");
        EXPECT_EQ(r.output.out, "");
        EXPECT_EQ(r.output.err, announce(root) + refused + kTreeFileDenied);
        EXPECT_EQ(zubtest::read_file(t / "victim/treedata.zub"), "precious\n");
        EXPECT_EQ(zubtest::read_file(t / "precious"), "precious\n");
        zubtest::remove_tree(planted);
        // planted may be a link or a directory. The name has to be free for the next case, because
        // symlink fails on one that exists.
        unlink(planted.c_str());
    }
}

TEST_F(Scan, TreeFileThroughLinkStaysALink) {
    std::string root = t / "r";
    make_dirs(root);
    make_dirs(t / "data");
    write_file(t / "data/real.zub", "old\n");
    ASSERT_EQ(symlink((t / "data/real.zub").c_str(), (t / "tree").c_str()), 0);
    ScanResult r = scan(root, t / "tree");
    EXPECT_EQ(r.treefile, t / "tree");
    struct stat st;
    // lstat looks at the link itself; stat would follow it and report the regular file.
    ASSERT_EQ(lstat((t / "tree").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(zubtest::read_file(t / "data/real.zub"), root + "\n");
}

TEST_F(Scan, FailedWriteKeepsTheOldTreeFile) {
    std::string root = t / "r";
    // Even without root in front, the 300 lines come to 10 * 13 + 90 * 14 + 200 * 15 = 4390 bytes,
    // which is above the limit of 4096 set below.
    for (int i = 0; i < 300; i++) make_dirs(root + "/directory-" + std::to_string(i));
    make_dirs(t / "data");
    std::string old = "/kept/one\n/kept/two\n";
    write_file(t / "data/tree", old);
    for (int append : {0, 1}) {
        ScanResult r;
        // SetUp left the temporary variables unset, so there is no fallback and the failure must
        // be reported. r is declared outside so that the lambda can fill it.
        treefs::withFileSizeLimit(4096, [&] { r = scan(root, t / "data/tree", 0, append); });
        // What an append got in is cut off again, and that is said.
        std::string takenBack = append ? "Zub: error: Only part of the data reached file " +
                                             (t / "data/tree") + "; that part was taken back.\n"
                                       : "";
        EXPECT_EQ(r.output.err, announce(root) + takenBack + kTreeFileDenied) << append;
        EXPECT_EQ(zubtest::read_file(t / "data/tree"), old);
        // Neither a half-written replacement nor a lock file may stay beside the tree file.
        EXPECT_EQ(sorted(zubtest::dir_entries(t / "data")), sorted({"tree"}));
    }
}

}  // namespace
