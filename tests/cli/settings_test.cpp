// Settings that every run reads: the settings files (environment over the user's file over
// the system's over the built-in value), their bad lines, the exclude file every kind of
// scan uses, the data directory that keeps the home clean, and lock files that go away.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "harness.h"
#include "zub_config.h"

using namespace zubtest;

namespace {

class Settings : public ::testing::Test {
   protected:
    ZubHome h;
    std::string root = h.dir.path + "/d";
    std::string configDir = h.home + "/.config/zub";
    /* The program copied to a place of its own with a configuration directory beside it,
     * as an installation lays them out. */
    std::string installed = h.dir.path + "/inst/bin/zub";
    std::string systemDir = h.dir.path + "/inst/bin/" + ZUB_SYSCONFDIR_FROM_BINDIR + "/zub";

    void settings(const std::string &text) {
        make_dirs(configDir);
        write_file(configDir + "/config", text);
    }
    void excludes(const std::string &text) {
        make_dirs(configDir);
        write_file(configDir + "/exclude", text);
    }
    void tree(const std::vector<std::string> &names) {
        std::string text;
        for (const auto &name : names) {
            make_dirs(root + "/" + name);
            text += root + "/" + name + "\n";
        }
        write_file(h.file("treedata.zub"), text);
    }
    std::string lines(const std::vector<std::string> &names) {
        std::string text;
        for (const auto &name : names) text += root + "/" + name + "\n";
        return text;
    }
    void install() {
        make_dirs(h.dir.path + "/inst/bin");
        make_dirs(systemDir);
        char *real = realpath(systemDir.c_str(), nullptr);
        systemDir = real;  // as the program names it
        free(real);
        write_file(installed, read_file(ZUB_BINARY));
        chmod(installed.c_str(), 0755);
    }
    RunResult runInstalled(const std::vector<std::string> &args) {
        std::vector<std::string> argv{installed};
        argv.insert(argv.end(), args.begin(), args.end());
        return run_program(argv, h.env, "", h.home);
    }
};

/* The directories below home, as paths relative to it, sorted. */
std::vector<std::string> entriesBelow(const std::string &home) {
    RunResult r = run_program({"/usr/bin/find", ".", "-mindepth", "1"}, {}, "", home);
    std::vector<std::string> out;
    size_t at = 0;
    for (size_t end; (end = r.out.find('\n', at)) != std::string::npos; at = end + 1)
        out.push_back(r.out.substr(at + 2, end - at - 2));
    std::sort(out.begin(), out.end());
    return out;
}

// With none of the files a run is what it always was: nothing made, nothing reported.
TEST_F(Settings, WithoutAnyFileNothingChanges) {
    make_dirs(h.home + "/p/node_modules/x");
    // What tools/install runs at its end writes nothing in the installing user's home.
    EXPECT_EQ(h.run({"-GN", "-V"}).status, 0);
    EXPECT_EQ(entriesBelow(h.home),
              (std::vector<std::string>{"p", "p/node_modules", "p/node_modules/x"}));
    RunResult v = h.run({"-V"});
    EXPECT_EQ(v.err, "");
    for (const char *line : {"Settings file:", "Exclude file:", "Data directory:"})
        EXPECT_EQ(v.out.find(line), std::string::npos) << line;
    RunResult s = h.run({"-s"});
    EXPECT_EQ(s.status, 0);
    EXPECT_NE(read_file(h.file("treedata.zub")).find("/p/node_modules/x\n"), std::string::npos);
    EXPECT_EQ(entriesBelow(h.home),
              (std::vector<std::string>{"p", "p/node_modules", "p/node_modules/x", "treedata.zub",
                                        "zubgo.cmd"}));
}

// The environment over the user's file over the system's over the built-in (nothing banned).
TEST_F(Settings, EnvironmentOverUserFileOverSystemFileOverBuiltIn) {
    install();
    tree({"a/src", "b/src", "c/src"});
    EXPECT_EQ(runInstalled({"-od", "src"}).out, lines({"a/src", "b/src", "c/src"}));
    write_file(systemDir + "/config", "ZUBBAN=" + root + "/a\n");
    EXPECT_EQ(runInstalled({"-od", "src"}).out, lines({"b/src", "c/src"}));
    settings("ZUBBAN=" + root + "/b\n");
    EXPECT_EQ(runInstalled({"-od", "src"}).out, lines({"a/src", "c/src"}));
    h.env["ZUBBAN"] = root + "/c";
    RunResult r = runInstalled({"-od", "src"});
    EXPECT_EQ(r.out, lines({"a/src", "b/src"}));
    EXPECT_EQ(r.err, "");
    // A later line of a name wins; XDG_CONFIG_HOME moves the user's file.
    h.env.erase("ZUBBAN");
    settings("ZUBBAN=" + root + "/b\nZUBBAN=" + root + "/a;" + root + "/c\n");
    EXPECT_EQ(runInstalled({"-od", "src"}).out, lines({"b/src"}));
    h.env["XDG_CONFIG_HOME"] = h.dir.path + "/conf";
    make_dirs(h.dir.path + "/conf/zub");
    write_file(h.dir.path + "/conf/zub/config", "ZUBFILTER=/b/\n");
    EXPECT_EQ(runInstalled({"-od", "src"}).out, lines({"b/src"}));
    RunResult v = runInstalled({"-V"});
    EXPECT_NE(v.out.find("\nSettings file: " + systemDir + "/config\nSettings file: " + h.dir.path +
                         "/conf/zub/config\n"),
              std::string::npos)
        << v.out;
}

// Each bad line is named with its line number and skipped; the good ones count.
TEST_F(Settings, BadLinesAreNamedAndTheDefaultIsUsed) {
    tree({"a/src", "b/src"});
    std::string file = configDir + "/config";
    std::string tooLong(1100, 'u');
    settings(
        "# a comment\n"
        "\n"
        "   \t\n"
        "  ZUBBAN =  " +
        root +
        "/a  \n"
        "ZUBSCANTHREADS=many\n"
        "ZUBORDER=often\n"
        "ZUBHOME=" +
        h.dir.path +
        "/none\n"
        "ZUBUSERSHOME=/" +
        tooLong +
        "\n"
        "ZUBSTACKFILE=/" +
        tooLong +
        "\n"
        "ZUBNOSUCH=1\n"
        "HOME=/elsewhere\n"
        "just words\n"
        "ZUBSCANTHREADS=0\r\n"
        "ZUBASK=sometimes\n"
        "ZUBHOME=home\n"
        "ZUBSTACKFILE=stack.zub\n");
    const std::string warn = "Zub: warning: " + file + ", line ";
    const std::string used = "; the default is used.\n";
    // A relative home is bad even where it names a directory: the timer starts elsewhere.
    make_dirs(h.home + "/home");
    RunResult r = h.run({"-od", "src"}, "", h.home);
    const std::string path = " (needs a path of at most 1023 bytes)";
    const std::string fullPath = " (needs an absolute path of at most 1023 bytes)";
    const std::string dir = " (needs the absolute path of an existing directory)";
    const std::vector<std::string> said = {
        "5: bad value ZUBSCANTHREADS=many (needs a whole number of at least 1)" + used,
        "6: bad value ZUBORDER=often (needs frecent or nothing)" + used,
        "7: bad value ZUBHOME=" + h.dir.path + "/none" + dir + used,
        "8: bad value ZUBUSERSHOME=/" + tooLong + path + used,
        "9: bad value ZUBSTACKFILE=/" + tooLong + fullPath + used,
        "10: unknown setting ZUBNOSUCH; the line is ignored.\n",
        "11: unknown setting HOME; the line is ignored.\n",
        "12: not NAME=value; the line is ignored.\n",
        "13: bad value ZUBSCANTHREADS=0 (needs a whole number of at least 1)" + used,
        "14: bad value ZUBASK=sometimes (needs always or nothing)" + used,
        "15: bad value ZUBHOME=home" + dir + used,
        "16: bad value ZUBSTACKFILE=stack.zub" + fullPath + used,
    };
    std::string want;
    for (const auto &line : said) want += warn + line;
    EXPECT_EQ(r.err, want);
    // The ban counts, blanks around it ignored; the bad homes left the files in HOME.
    EXPECT_EQ(r.out, lines({"b/src"}));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(h.go(), "\n");
    // The shell hook's run at every change of directory does not repeat them.
    h.env["ZUB_VISIT"] = root + "/a/src";
    RunResult visit = h.run({});
    EXPECT_EQ(visit.err, "");
    EXPECT_EQ(visit.status, 0);
}

// Every setting of the manual's ENVIRONMENT may stand in the settings file, and its SETTINGS
// section names it: a variable added later is not left out of the file.
TEST_F(Settings, EverySettingOfTheEnvironmentMayStandInTheFile) {
    const std::string page = read_file(ZUB_SOURCE_DIR "/doc/zub.1");
    auto section = [&](const std::string &name) {
        size_t at = page.find("\n.SH " + name + "\n");
        EXPECT_NE(at, std::string::npos) << name;
        at = page.find('\n', at + 1);
        return page.substr(at, page.find("\n.SH ", at) - at);
    };
    const std::string environment = section("ENVIRONMENT"), listed = section("SETTINGS");
    // The values of the process, read before the settings or set by the integrations.
    const std::set<std::string> ofTheProcess = {"ZUBLOCALEDIR", "ZUB_GO_RAW", "ZUB_VISIT"};
    const std::map<std::string, std::string> good = {
        {"ZUBHOME", h.home}, {"ZUBSTACKFILE", h.home + "/stack.zub"}, {"ZUBSCANTHREADS", "2"}};
    std::string text;
    const std::string entry = "\n.TP\n.B ZUB";
    for (size_t at = 0; (at = environment.find(entry, at)) != std::string::npos;) {
        at += entry.size() - 3;
        std::string name = environment.substr(at, environment.find('\n', at) - at);
        if (ofTheProcess.count(name)) continue;
        auto value = good.find(name);
        text += name + "=" + (value == good.end() ? "" : value->second) + "\n";
        EXPECT_TRUE(listed.find("\n.BR " + name + " ,\n") != std::string::npos ||
                    listed.find("\n.B " + name + "\n") != std::string::npos)
            << name << " is not among the names of SETTINGS";
    }
    EXPECT_NE(text.find("ZUBORDER=\n"), std::string::npos) << text;
    settings(text);
    RunResult r = h.run({"-V"});
    EXPECT_EQ(r.err, "") << text;
    EXPECT_EQ(r.status, 0);
}

// A settings file that is no regular file is refused, and the run goes on.
TEST_F(Settings, SettingsFileThatIsNoFileIsRefused) {
    tree({"a/src"});
    make_dirs(configDir + "/config");
    RunResult r = h.run({"-od", "src"});
    EXPECT_NE(r.err.find(configDir + "/config"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, lines({"a/src"}));
}

// The exclude file is used by every kind of scan, unless -xf or ZUBEXCLUDE names others.
TEST_F(Settings, ExcludeFileServesEveryScan) {
    std::string p = h.home + "/p";
    make_dirs(p + "/keep/x");
    make_dirs(p + "/node_modules/y");
    make_dirs(p + "/.git/objects");
    excludes("*/node_modules\n*/.git\n");
    auto kept = [&](const std::string &file, const char *what) {
        std::string text = read_file(file);
        EXPECT_NE(text.find("keep/x\n"), std::string::npos) << what << "\n" << text;
        EXPECT_EQ(text.find("node_modules"), std::string::npos) << what << "\n" << text;
        EXPECT_EQ(text.find(".git"), std::string::npos) << what << "\n" << text;
    };
    struct Case {
        const char *what;
        std::vector<std::string> args;
        std::string file;
    };
    const std::vector<Case> cases = {
        {"-s", {"-s"}, h.file("treedata.zub")},
        {"-S", {"-S", p}, h.file("treedata.zub")},
        {"-A", {"-A", p}, h.file("treedata.zub")},
        {"-E", {"-E", p}, h.file("extra.zub")},
        {"+S", {"+S", p}, p + "/rtdata.zub"},
        {"the first search", {"-od", "keep"}, h.file("treedata.zub")},
    };
    for (const auto &c : cases) {
        unlink(h.file("treedata.zub").c_str());
        RunResult r = h.run(c.args);
        EXPECT_EQ(r.status, 0) << c.what << r.err;
        kept(c.file, c.what);
    }
    // -x adds to the file's patterns.
    h.run({"-x", p + "/keep", "-S", p});
    EXPECT_EQ(read_file(h.file("treedata.zub")), p + "\n");

    // -xf or ZUBEXCLUDE, from the environment or the settings, replace the file.
    write_file(h.dir.path + "/mine", "*/keep\n");
    auto replaced = [&](const char *what) {
        std::string text = read_file(h.file("treedata.zub"));
        EXPECT_EQ(text.find("keep"), std::string::npos) << what;
        EXPECT_NE(text.find("node_modules/y\n"), std::string::npos) << what;
    };
    h.run({"-xf", h.dir.path + "/mine", "-S", p});
    replaced("-xf");
    h.env["ZUBEXCLUDE"] = "*/keep";
    h.run({"-S", p});
    replaced("ZUBEXCLUDE");
    h.env.erase("ZUBEXCLUDE");
    settings("ZUBEXCLUDE=*/keep\n");
    h.run({"-S", p});
    replaced("ZUBEXCLUDE in the settings");
    unlink((configDir + "/config").c_str());

    // An empty exclude file scans everything; -V names the file.
    excludes("");
    h.run({"-S", p});
    std::string all = read_file(h.file("treedata.zub"));
    EXPECT_NE(all.find("node_modules/y\n"), std::string::npos);
    EXPECT_NE(all.find(".git/objects\n"), std::string::npos);
    EXPECT_NE(h.run({"-V"}).out.find("\nExclude file: " + configDir + "/exclude\n"),
              std::string::npos);
}

// The installation's exclude file serves a user who has none; a program run where it was
// built has no installation's files.
TEST_F(Settings, SystemExcludeFileWhenTheUserHasNone) {
    install();
    write_file(systemDir + "/exclude", "*/node_modules\n");
    std::string p = h.home + "/p";
    make_dirs(p + "/node_modules/y");
    make_dirs(p + "/keep");
    runInstalled({"-S", p});
    EXPECT_EQ(read_file(h.file("treedata.zub")), p + "\n" + p + "/keep\n");
    EXPECT_NE(runInstalled({"-V"}).out.find("\nExclude file: " + systemDir + "/exclude\n"),
              std::string::npos);
    // The user's own, even empty, wins.
    excludes("");
    runInstalled({"-S", p});
    EXPECT_NE(read_file(h.file("treedata.zub")).find("node_modules"), std::string::npos);
    unlink((configDir + "/exclude").c_str());
    h.run({"-S", p});
    EXPECT_NE(read_file(h.file("treedata.zub")).find("node_modules"), std::string::npos);

    // Nor does a copy in a directory not named as the installation's (the build's src/),
    // even with files where the installation's would lie.
    std::string built = h.dir.path + "/build/src/zub";
    std::string near = h.dir.path + "/build/src/" + ZUB_SYSCONFDIR_FROM_BINDIR + "/zub";
    make_dirs(near);
    write_file(near + "/exclude", "*/node_modules\n");
    write_file(near + "/config", "ZUBSCANTHREADS=none\n");
    write_file(built, read_file(ZUB_BINARY));
    chmod(built.c_str(), 0755);
    RunResult scan = run_program({built, "-S", p}, h.env, "", h.home);
    EXPECT_EQ(scan.err.find("ZUBSCANTHREADS"), std::string::npos) << scan.err;
    EXPECT_NE(read_file(h.file("treedata.zub")).find("node_modules"), std::string::npos);
    EXPECT_EQ(run_program({built, "-V"}, h.env, "", h.home).out.find("Exclude file:"),
              std::string::npos);
}

// A new user of the installed program: the first search's scan leaves out what the shipped
// exclude file lists, and offers the projects' directories only.
TEST_F(Settings, ShippedExcludeFileKeepsCachesOut) {
    install();
    write_file(systemDir + "/exclude", read_file(ZUB_SOURCE_DIR "/config/exclude"));
    std::vector<std::string> projects, caches = {
                                           ".cargo/registry/src/index/crate-1.0/src",
                                           ".rustup/toolchains/stable/lib/rustlib/src",
                                           "web/node_modules/pkg/src",
                                           "app/.git/refs/src",
                                           ".cache/pip/src",
                                           "py/.venv/lib/python3/site-packages/pkg/src",
                                           "py/src/__pycache__/src",
                                           "rs/target/debug/build/src",
                                           "rs/target/release/src",
                                           ".npm/_cacache/src",
                                           ".gradle/caches/src",
                                       };
    for (const char *p : {"app", "py", "rs", "tool", "web"})
        projects.push_back(std::string(p) + "/src");
    for (const auto &d : caches) make_dirs(h.home + "/" + d);
    for (const auto &d : projects) make_dirs(h.home + "/" + d);
    RunResult r = runInstalled({"-od", "src"});
    std::string want;
    for (const auto &d : projects) want += h.home + "/" + d + "\n";
    EXPECT_EQ(r.out, want) << r.err;
    EXPECT_EQ(r.status, 0);
    // The work tree of a repository stays; only its .git is left out.
    EXPECT_NE(read_file(h.file("treedata.zub")).find(h.home + "/app\n"), std::string::npos);
}

// Without ZUBHOME the data files lie in the data directory once it exists; ZUBHOME wins.
TEST_F(Settings, DataDirectoryKeepsTheHomeClean) {
    std::string data = h.home + "/.local/share/zub";
    make_dirs(data);
    make_dirs(h.home + "/p/src");
    EXPECT_EQ(h.run({"-s"}).status, 0);
    EXPECT_EQ(h.run({"src"}).status, 0);
    EXPECT_NE(read_file(data + "/zubgo.cmd").find("p\\src\"\n"), std::string::npos);
    RunResult alias = h.run({"-l", "here"}, "", h.home + "/p");
    EXPECT_EQ(alias.status, 0) << alias.out << alias.err;
    EXPECT_EQ(entriesBelow(data),
              (std::vector<std::string>{"alias.zub", "stack.zub", "treedata.zub", "zubgo.cmd"}));
    EXPECT_FALSE(file_exists(h.file("treedata.zub")));
    EXPECT_FALSE(file_exists(h.file("zubgo.cmd")));
    EXPECT_NE(h.run({"-V"}).out.find("\nData directory: " + data + "\n"), std::string::npos);

    // XDG_DATA_HOME names the base; a relative one is no base.
    std::string other = h.dir.path + "/xdg";
    make_dirs(other + "/zub");
    h.env["XDG_DATA_HOME"] = other;
    h.run({"-s"});
    EXPECT_TRUE(file_exists(other + "/zub/treedata.zub"));
    h.env["XDG_DATA_HOME"] = "xdg";
    h.run({"-GN", "-od", "src"});
    EXPECT_FALSE(file_exists(h.home + "/xdg"));

    // ZUBHOME keeps its meaning.
    h.env["ZUBHOME"] = h.dir.path + "/zh";
    make_dirs(h.dir.path + "/zh");
    h.run({"-s"});
    EXPECT_TRUE(file_exists(h.dir.path + "/zh/treedata.zub"));
    EXPECT_EQ(h.run({"-V"}).out.find("Data directory"), std::string::npos);
}

// zub-shell-init makes the data directory for a new user only.
TEST_F(Settings, ShellInitMakesTheDataDirectoryForANewUser) {
    const std::string init = ZUB_SOURCE_DIR "/shell/zub-shell-init";
    std::string data = h.home + "/.local/share/zub";
    auto initRun = [&] {
        RunResult r = run_program({init, "bash"}, h.env, "", h.home);
        EXPECT_EQ(r.status, 0) << r.err;
    };
    h.env["ZUBHOME"] = h.home;
    initRun();
    EXPECT_FALSE(file_exists(data)) << "ZUBHOME is set";
    h.env.erase("ZUBHOME");
    write_file(h.file("stack.zub"), "");
    initRun();
    EXPECT_FALSE(file_exists(data)) << "a zub file in the home";
    unlink(h.file("stack.zub").c_str());
    initRun();
    struct stat st;
    ASSERT_EQ(stat(data.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    h.env["XDG_DATA_HOME"] = h.dir.path + "/xdg";
    initRun();
    EXPECT_TRUE(file_exists(h.dir.path + "/xdg/zub"));
}

// A data directory or a home of another user's, as a shell of root's with a user's HOME
// would leave them, takes nothing: the user's own runs stay in the home.
TEST_F(Settings, DataDirectoryOfAnotherUserIsNotTaken) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give a directory away";
    std::string data = h.home + "/.local/share/zub";
    make_dirs(data);
    ASSERT_EQ(chown(data.c_str(), 65534, 65534), 0);
    make_dirs(h.home + "/p/src");
    EXPECT_EQ(h.run({"-s"}).status, 0);
    EXPECT_TRUE(file_exists(h.file("treedata.zub")));
    EXPECT_FALSE(file_exists(data + "/treedata.zub"));
    EXPECT_EQ(h.run({"-V"}).out.find("Data directory"), std::string::npos);

    rmdir(data.c_str());
    unlink(h.file("treedata.zub").c_str());
    unlink(h.file("zubgo.cmd").c_str());
    ASSERT_EQ(chown(h.home.c_str(), 65534, 65534), 0);
    RunResult init = run_program({ZUB_SOURCE_DIR "/shell/zub-shell-init", "bash"}, h.env, "", "/");
    EXPECT_EQ(init.status, 0) << init.err;
    EXPECT_FALSE(file_exists(data));
}

// A new user's day with the bash integration and its hook leaves no zub file in the home.
TEST_F(Settings, IntegrationKeepsANewUsersHomeClean) {
    if (access("/bin/bash", X_OK) != 0) GTEST_SKIP() << "no bash";
    make_dirs(h.home + "/p/src");
    make_dirs(h.dir.path + "/run");
    chmod((h.dir.path + "/run").c_str(), 0700);
    std::string bin = ZUB_BINARY;
    h.env["PATH"] = bin.substr(0, bin.rfind('/')) + ":/usr/bin:/bin";
    h.env["XDG_RUNTIME_DIR"] = h.dir.path + "/run";
    RunResult r = run_program({"/bin/bash", "--norc", "-c",
                               "eval \"$(\"$0\" bash --hook)\"; zub -s; zub src; cd /; zub -; "
                               "cd ~/p; __zub_hook; zub -l pp; pwd",
                               ZUB_SOURCE_DIR "/shell/zub-shell-init"},
                              h.env, "", h.home);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.substr(r.out.rfind('\n', r.out.size() - 2) + 1), h.home + "/p\n") << r.out;
    for (const auto &name : entriesBelow(h.home))
        EXPECT_TRUE(name.rfind("p", 0) == 0 || name.rfind(".local", 0) == 0) << name;
    EXPECT_TRUE(file_exists(h.home + "/.local/share/zub/treedata.zub"));
    EXPECT_TRUE(file_exists(h.home + "/.local/share/zub/alias.zub"));
}

// A day of use leaves no lock file anywhere.
TEST_F(Settings, NoLockFileIsLeft) {
    make_dirs(h.home + "/p/src");
    make_dirs(h.home + "/p/gone");
    h.env["ZUBORDER"] = "frecent";
    const std::vector<std::vector<std::string>> days = {
        {"-s"},
        {"src"},
        {"-"},
        {"+"},
        {"-a"},
        {"-r", h.home + "/p/gone"},
        {"-m", h.home + "/p/new"},
        {"-b"},
        {"-e"},
        {"-A", h.home + "/p"},
        {"p"},
    };
    for (const auto &args : days) h.run(args, "1\n", h.home + "/p");
    h.env["ZUB_VISIT"] = h.home + "/p";
    h.run({});
    for (const auto &name : entriesBelow(h.home))
        EXPECT_EQ(name.find(".lock"), std::string::npos) << name;
    EXPECT_TRUE(file_exists(h.file("visits.zub")));
}

// The timer's and cron's runs have no variables from a shell's start-up file: they read
// the same settings and exclude files.
TEST_F(Settings, TimerRunsWithTheSameSettings) {
    make_dirs(h.home + "/p/src");
    make_dirs(h.home + "/p/node_modules/src");
    settings("ZUBORDER=frecent\n");
    excludes("*/node_modules\n");
    std::map<std::string, std::string> timer{{"HOME", h.home}, {"PATH", "/usr/bin:/bin"}};
    RunResult scan = run_program({ZUB_BINARY, "-S", h.home, "-GN"}, timer, "", "/");
    EXPECT_EQ(scan.status, 0) << scan.err;
    std::string tree = read_file(h.file("treedata.zub"));
    EXPECT_NE(tree.find(h.home + "/p/src\n"), std::string::npos) << tree;
    EXPECT_EQ(tree.find("node_modules"), std::string::npos) << tree;
    // The shell's zub -s and cron's line give the same tree file.
    EXPECT_EQ(h.run({"-s"}).status, 0);
    EXPECT_EQ(read_file(h.file("treedata.zub")), tree);
    EXPECT_EQ(run_program({ZUB_BINARY, "-s", "-GN"}, timer, "", "/").status, 0);
    EXPECT_EQ(read_file(h.file("treedata.zub")), tree);
    // Ranking is on: the change of directory is counted.
    RunResult go = run_program({ZUB_BINARY, "-GN", "src"}, timer, "", "/");
    EXPECT_EQ(go.status, 0) << go.err;
    EXPECT_NE(read_file(h.file("visits.zub")).find(h.home + "/p/src"), std::string::npos);
}

// Ranking set in the file decides, and asking always set there keeps the chooser; the
// environment wins over both.
TEST_F(Settings, RankingAndAskingFromTheFile) {
    tree({"a/src", "b/src"});
    write_file(h.file("visits.zub"),
               "3\t" + std::to_string((long long)time(nullptr)) + "\t" + root + "/b/src\n");
    const std::string chooser = "1  " + root + "/b/src\n2  " + root +
                                "/a/src\n\nPerfect match for 2 directories.\n"
                                "Please choose one (<Enter> to abort): ";
    const std::string terminal =
        "Zub: warning: Error opening terminal, falling back to stdout interface.\n";
    const std::string leader = "-> " + root + "/b/src\n";
    const struct {
        const char *what;
        std::string settings;
        std::map<std::string, std::string> env;
        std::string out, err;
    } cases[] = {
        {"ranking decides", "ZUBORDER=frecent\n", {}, leader, ""},
        {"asking always", "ZUBORDER=frecent\nZUBASK=always\n", {}, chooser, terminal},
        {"the environment's asking wins",
         "ZUBORDER=frecent\nZUBASK=always\n",
         {{"ZUBASK", ""}},
         leader,
         ""},
    };
    for (const auto &c : cases) {
        settings(c.settings);
        for (const auto &kv : c.env) h.env[kv.first] = kv.second;
        RunResult r = h.run({"src"}, "\n");
        for (const auto &kv : c.env) h.env.erase(kv.first);
        EXPECT_EQ(r.out, c.out) << c.what;
        EXPECT_EQ(r.err, c.err) << c.what;
        EXPECT_EQ(r.status, c.out == leader ? 0 : 1) << c.what;
    }
}

}  // namespace
