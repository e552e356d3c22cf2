/* The raw path beside the go script, written only for an integration that asks for it:
 * the exact bytes of the directory, NUL-ended, in a private file that is never a link. */
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>

#include "harness.h"

using namespace zubtest;

namespace {

struct RawHome : TreeHome {
    RawHome() { env["ZUB_GO_RAW"] = "1"; }
    std::string raw() const { return read_file(file("zubgo.path")); }
};

TEST(GoPath, HoldsTheExactBytesOfEveryEnding) {
    RawHome h;
    h.tree({"q\"uote", "back\\slash", "bad\xff", "50%"});
    make_dirs(h.data + "/line\nbreak");
    struct {
        std::vector<std::string> args;
        std::string raw; /* without the NUL; empty for an empty file */
    } cases[] = {
        {{"q\"uote"}, h.data + "/q\"uote"},
        {{"back?slash"}, h.data + "/back\\slash"},
        {{"bad*"}, h.data + "/bad\xff"},
        {{"50%"}, h.data + "/50%"},
        {{h.data + "/line\nbreak"}, h.data + "/line\nbreak"},
        {{"nomatch"}, ""},
        {{"-h"}, ""},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.args[0]);
        write_file(h.file("zubgo.path"), "stale");
        h.run(c.args);
        EXPECT_EQ(h.raw(), c.raw.empty() ? "" : c.raw + std::string(1, '\0'));
    }
    // The stack ending goes to a path it has not entered.
    h.run({"50%"});
    h.run({"bad*"});
    h.run({"-"});
    EXPECT_EQ(h.raw(), h.data + "/50%" + std::string(1, '\0'));
}

// ZUB_GO_RAW=link: a symbolic link to the directory in place of the file, for a shell that
// cannot hold every name; gone when the run leads nowhere; anything else there left alone.
TEST(GoPath, TheLinkFormNamesTheExactDirectory) {
    RawHome h;
    h.env["ZUB_GO_RAW"] = "link";
    h.tree({"q\"uote", "line\nbreak", "bad\xff"});
    const std::string link = h.file("zubgo.link");
    auto target = [&] {
        char buf[4096];
        ssize_t n = readlink(link.c_str(), buf, sizeof buf);
        return n < 0 ? std::string() : std::string(buf, (size_t)n);
    };
    for (const std::string name : {"q\"uote", "bad\xff"}) {
        EXPECT_EQ(h.run({name == "bad\xff" ? "bad*" : name}).status, 0);
        EXPECT_EQ(target(), h.data + "/" + name);
    }
    EXPECT_EQ(h.run({h.data + "/line\nbreak"}).status, 0);
    EXPECT_EQ(target(), h.data + "/line\nbreak");
    EXPECT_EQ(h.run({"nomatch"}).status, 1);
    EXPECT_EQ(target(), "");
    EXPECT_FALSE(file_exists(h.file("zubgo.path")));
    write_file(link, "mine");  // not a link: never replaced, and the run did not get there
    EXPECT_EQ(h.run({"q\"uote"}).status, 1);
    EXPECT_EQ(read_file(link), "mine");
}

TEST(GoPath, IsPrivateAndOnlyForTheIntegration) {
    RawHome h;
    h.tree({"uniq"});
    write_file(h.file("zubgo.path"), "");
    chmod(h.file("zubgo.path").c_str(), 0644);
    h.run({"uniq"});
    struct stat st;
    ASSERT_EQ(stat(h.file("zubgo.path").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A link planted there is neither followed nor replaced.
    std::string victim = h.dir.path + "/victim";
    write_file(victim, "keep");
    remove(h.file("zubgo.path").c_str());
    ASSERT_EQ(symlink(victim.c_str(), h.file("zubgo.path").c_str()), 0);
    RunResult r = h.run({"uniq"});
    EXPECT_EQ(read_file(victim), "keep");
    EXPECT_NE(r.err.find("zubgo.path"), std::string::npos) << r.err;

    remove(h.file("zubgo.path").c_str());
    for (const char *value : {"0", ""}) {
        h.env["ZUB_GO_RAW"] = value;
        h.run({"uniq"});
        EXPECT_FALSE(file_exists(h.file("zubgo.path"))) << value;
    }
    h.env.erase("ZUB_GO_RAW");
    h.run({"uniq"});
    EXPECT_FALSE(file_exists(h.file("zubgo.path")));
    EXPECT_NE(h.go().find("cd \""), std::string::npos);
}

// A backslash in a stored name is a name character: printed and reached as it is, through
// the raw path only, since the quoted form would read it as a separator.
TEST(GoPath, BackslashInAStoredNameIsKept) {
    RawHome h;
    h.tree({"a\\b/src", "other"});
    const std::string target = h.data + "/a\\b/src";
    RunResult r = h.run({"-od", "src"});
    EXPECT_EQ(r.out, target + "\n");
    EXPECT_EQ(r.status, 0);

    r = h.run({"src"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(h.raw(), target + std::string(1, '\0'));

    h.env.erase("ZUB_GO_RAW");
    r = h.run({"src"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot hold the name"), std::string::npos) << r.err;
    EXPECT_EQ(h.go(), "\n");
}

// When the raw path cannot be written, whatever lies there is not this run's: the run
// fails with a message, and the file someone else left is not touched.
TEST(GoPath, AnUnwrittenRawPathFailsTheRun) {
    RawHome h;
    h.tree({"uniq"});
    std::string shared = h.dir.path + "/shared";
    make_dirs(shared);
    chmod(shared.c_str(), 01777);
    const std::string side = shared + "/zubgo.path";
    struct {
        const char *what;
        std::function<void()> plant;
        bool needsRoot;
    } cases[] = {
        {"a directory", [&] { make_dirs(side); }, false},
        {"a link", [&] { ASSERT_EQ(symlink((h.data + "/uniq").c_str(), side.c_str()), 0); }, false},
        {"another user's file",
         [&] {
             write_file(side, "/elsewhere" + std::string(1, '\0'));
             chmod(side.c_str(), 0644);
             ASSERT_EQ(chown(side.c_str(), 65534, 65534), 0);
         },
         true},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && geteuid() != 0) continue;
        remove_tree(side);
        remove(side.c_str());
        c.plant();
        struct stat before;
        ASSERT_EQ(lstat(side.c_str(), &before), 0);
        for (std::vector<std::string> args : {std::vector<std::string>{"-G", shared, "uniq"},
                                              std::vector<std::string>{"-G", shared, "none"}}) {
            RunResult r = h.run(args);
            EXPECT_EQ(r.status, 1) << args[2];
            EXPECT_NE(r.err.find("Zub: error: Write access to file " + side + " denied."),
                      std::string::npos)
                << r.err;
        }
        struct stat after;
        ASSERT_EQ(lstat(side.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_size, before.st_size);
    }
}

// The quoted form holds at most 1020 characters of a path; a longer one, cut there, could
// name another directory: the go script leads nowhere and the run fails, unless the raw
// path carries the whole name.
TEST(GoPath, APathTooLongForTheQuotedFormIsNotCut) {
    RawHome h;
    std::string base = h.data + "/";
    std::string part(100, 'p');
    std::string deep = base;
    while (deep.size() < 1020 - 100) deep += part + "/";
    const std::string pad(1020 - deep.size() - 1, 'q');
    struct {
        std::string path;
        bool fits;
    } cases[] = {
        {deep + pad, true},          // 1019 characters and the quotes
        {deep + pad + "r", true},    // 1020
        {deep + pad + "rs", false},  // 1021
        {deep + "%" + pad, false},   // 1020, but the % is doubled
        {deep + pad + "%", true},    // 1020, the doubled % last
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.path.size());
        make_dirs(c.path);
        write_file(h.file("treedata.zub"), c.path + "\n");
        h.env.erase("ZUB_GO_RAW");
        RunResult r = h.run({c.path.substr(c.path.rfind('/') + 1)});
        EXPECT_EQ(r.status, c.fits ? 0 : 1) << r.err;
        if (c.fits) {
            EXPECT_EQ(h.go().substr(0, 13), "@echo off\ncd ");
        } else {
            EXPECT_EQ(h.go(), "\n");
            EXPECT_NE(r.err.find("cannot hold the name"), std::string::npos) << r.err;
        }
        h.env["ZUB_GO_RAW"] = "1";
        r = h.run({c.path.substr(c.path.rfind('/') + 1)});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(h.raw(), c.path + std::string(1, '\0'));
    }
}

}  // namespace
