// The looser second try, made when the fragment found nothing the usual way: the parts of
// the fragment in the components of the paths, offered under a count line of their own;
// and when it finds nothing too, the usual messages.
#include <gtest/gtest.h>

#include "harness.h"

using namespace zubtest;

namespace {

// SetUp gives each test a small directory tree and a tree file naming its paths; the test then
// runs the program and compares the output, the exit status and in places the go script. One home
// serves all runs of a test, so a file or environment entry written for one run still holds for
// the next unless it is taken back.
class Loose : public ::testing::Test {
   protected:
    ZubHome h;
    std::string root;

    void SetUp() override {
        root = h.dir.path + "/disk";
        const std::vector<std::string> dirs = {"game-engine/renderer/vulkan/shaders",
                                               "old/vulkanshaders", "music/caf\xc3\xa9",
                                               "proj/src"};
        std::string lines;
        for (const auto &d : dirs) {
            make_dirs(root + "/" + d);
            lines += root + "/" + d + "\n";
        }
        // This directory already exists as the parent of shaders, so it needs only its line in the
        // tree file. The case engine/vulkan expects this path.
        lines += root + "/game-engine/renderer/vulkan\n";
        write_file(h.file("treedata.zub"), lines);
    }
    std::string at(const std::string &rel) const { return root + "/" + rel; }
};

TEST_F(Loose, OneMatchIsTakenAndSeveralAreOfferedAsLooser) {
    const std::string shaders = at("game-engine/renderer/vulkan/shaders");
    // vulk lies in the component vulkan and shad in the next one, shaders. old/vulkanshaders holds
    // both in a single component and so does not count, which leaves one match, taken without a
    // question.
    RunResult r = h.run({"vulk/shad"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "-> " + shaders + "\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(h.go(), cd_script(shaders));

    // ader lies inside the last component of two paths but begins neither. The answer 2 picks the
    // second of the numbered list.
    r = h.run({"-o", "ader"}, "2\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "1  " + shaders + "\n2  " + at("old/vulkanshaders") +
                         "\n\nLoose match for 2 directories.\n"
                         "Please choose one (<Enter> to abort): -> " +
                         at("old/vulkanshaders") + "\n");
    EXPECT_EQ(h.go(), cd_script(at("old/vulkanshaders")));

    // The dump gives the same two paths without numbers, count line or question, so no answer is
    // fed in.
    r = h.run({"-od", "ader"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, shaders + "\n" + at("old/vulkanshaders") + "\n");
    EXPECT_EQ(r.err, "");

    // In German, the count line too.
    h.env["LC_ALL"] = "de_DE.UTF-8";
    h.env["ZUBLOCALEDIR"] = ZUB_BUILD_LOCALEDIR;
    r = h.run({"-o", "ader"}, "\n");
    EXPECT_NE(r.out.find("\nUngef\xc3\xa4hre Treffer in 2 Verzeichnissen.\n"), std::string::npos)
        << r.out;
}

TEST_F(Loose, CasesAndNearMisses) {
    const std::string shaders = at("game-engine/renderer/vulkan/shaders");
    // Both paths are in treedata.zub too; the case that adds this file with +f expects each of
    // them once.
    write_file(h.file("more.zub"), at("old/vulkanshaders") + "\n" + shaders + "\n");
    // The entries are relative, and the +n case expects them joined to the directory that holds
    // the file. SetUp did not make proj/lib/vulkan-tools, hence the next line.
    write_file(root + "/proj/rtdata.zub", "\nsrc\nlib/vulkan-tools\n");
    make_dirs(root + "/proj/lib/vulkan-tools");
    // out is the expected dump without its last newline; empty means that nothing is found. In
    // engine/vulkan the parts skip renderer, yet the shaders directory below is not expected,
    // since the last part must lie in the last component.
    const struct {
        const char *what;
        std::map<std::string, std::string> env;
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {"parts not adjacent", {}, {"-od", "engine/vulkan"}, at("game-engine/renderer/vulkan")},
        {"parts out of order", {}, {"-od", "shad/vulk"}, ""},
        {"the last part in the last component", {}, {"-od", "vulkan/shaders/x"}, ""},
        {"two parts in one component", {}, {"-od", "old/vulk/shad"}, ""},
        {"wildcards inside a component", {}, {"-od", "v?lk*/sh*s"}, shaders},
        {"a wildcard never spans a slash", {}, {"-od", "vulkan?shaders"}, ""},
        {"case ignored", {}, {"-od", "VULK/SHAD"}, shaders},
        {"case regarded", {}, {"+i", "-od", "VULK/SHAD"}, ""},
        {"banned", {{"ZUBBAN", at("game-engine")}}, {"-od", "vulk/shad"}, ""},
        {"filtered out", {{"ZUBFILTER", "old"}}, {"-od", "vulk/shad"}, ""},
        {"filtered in", {{"ZUBFILTER", "old"}}, {"-od", "ader"}, at("old/vulkanshaders")},
        {"a duplicate from another tree file",
         {},
         {"+f", h.file("more.zub"), "-od", "ader"},
         shaders + "\n" + at("old/vulkanshaders")},
        {"a relative tree file",
         {},
         {"+n", at("proj"), "-od", "lib/kan-to"},
         at("proj/lib/vulkan-tools")},
        {"no accents folded in the C locale", {}, {"-od", "music/cafe"}, ""},
        {"accents folded in a UTF-8 locale",
         {{"LC_ALL", "C.UTF-8"}},
         {"-od", "music/cafe"},
         at("music/caf\xc3\xa9")},
        {"the usual search is unchanged",
         {{"LC_ALL", "C.UTF-8"}},
         {"-od", "caf"},
         at("music/caf\xc3\xa9")},
    };
    for (const auto &c : cases) {
        for (const auto &kv : c.env) h.env[kv.first] = kv.second;
        RunResult r = h.run(c.args);
        for (const auto &kv : c.env) h.env.erase(kv.first);
        // The erase above also drops LC_ALL after a case that set it; C is put back so that the
        // following case does not run without one.
        h.env["LC_ALL"] = "C";
        EXPECT_EQ(r.out, c.out.empty() ? "" : c.out + "\n") << c.what;
        EXPECT_EQ(r.status, c.out.empty() ? 1 : 0) << c.what;
        // Even a dump that finds nothing prints no message; only status 1 tells of it.
        EXPECT_EQ(r.err, "") << c.what;
    }
}

// An alias is an answer of the usual search: no looser try is made.
TEST_F(Loose, AnAliasComesFirst) {
    // The same fragment gives two loose matches in the tests above, so a looser try would show up
    // as extra lines here.
    write_file(h.file("alias.zub"), "ader " + at("proj/src") + "\n");
    RunResult r = h.run({"-od", "ader"});
    EXPECT_EQ(r.out, at("proj/src") + "\n");
    EXPECT_EQ(r.status, 0);
}

// When the looser try finds nothing either, the run is the one of before, byte for byte.
TEST_F(Loose, NothingFoundEndsAsBefore) {
    // These fail for different reasons: parts in the wrong order, a name in no component, and a
    // third part with no component left after shaders.
    for (const char *arg : {"shad/vulk", "nowhere", "vulk/shad/x"}) {
        RunResult r = h.run({arg});
        EXPECT_EQ(r.status, 1) << arg;
        EXPECT_EQ(r.out, "") << arg;
        EXPECT_EQ(r.err, no_match(arg)) << arg;
        EXPECT_EQ(h.go(), "\n") << arg;
    }
}

}  // namespace
