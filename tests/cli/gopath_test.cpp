/* The raw path beside the go script, written only for an integration that asks for it:
 * the exact bytes of the directory, NUL-ended, in a private file that is never a link. */
#include <gtest/gtest.h>
#include <unistd.h>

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
    write_file(link, "mine");  // not a link: never replaced
    EXPECT_EQ(h.run({"q\"uote"}).status, 0);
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

}  // namespace
