/* The shell functions printed by zub-shell-init, run in real bash, zsh and fish: where the
 * shell ends up, the exit status the caller sees, that directory names are never run as
 * code, and the completions. */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "harness.h"

using namespace zubtest;

namespace {

std::string dir_of(const std::string &path) { return path.substr(0, path.rfind('/')); }

std::string find_shell(const std::string &name) {
    for (const char *dir : {"/usr/local/bin", "/usr/bin", "/bin"}) {
        std::string path = std::string(dir) + "/" + name;
        if (access(path.c_str(), X_OK) == 0) return path;
    }
    return "";
}

/* The option words of the help's option table ("-h, --help" gives two). */
std::set<std::string> help_options(const ZubHome &h) {
    std::set<std::string> words;
    std::stringstream ss(h.run({"-h"}).out);
    bool inTable = false;
    for (std::string line; std::getline(ss, line);) {
        if (line == "options:") {
            inTable = true;
        } else if (inTable && line.size() > 2) {
            std::stringstream field(line.substr(2, 15));
            for (std::string word; field >> word;) {
                if (word.back() == ',') word.pop_back();
                words.insert(word);
            }
        }
    }
    return words;
}

/* A home with a tree file listing directories made under data, and PATH leading to the
 * built program and to zub-shell-init in the source tree. */
struct ShellHome : ZubHome {
    std::string data = dir.path + "/d";
    ShellHome() {
        env["PATH"] =
            dir_of(ZUB_BINARY) + ":" + ZUB_SOURCE_DIR "/shell" + ":/usr/local/bin:/usr/bin:/bin";
        make_dirs(data);
    }
    void tree(const std::vector<std::string> &names) {
        std::string lines;
        for (auto &name : names) {
            make_dirs(data + "/" + name);
            lines += data + "/" + name + "\n";
        }
        write_file(file("treedata.zub"), lines);
    }
};

class ShellTest : public ::testing::TestWithParam<std::string> {
   protected:
    ShellHome h;
    std::string shell;

    void SetUp() override {
        shell = find_shell(GetParam());
        if (shell.empty()) GTEST_SKIP() << GetParam() << " is not installed; its tests are skipped";
    }

    /* Runs body after enabling the integration. In body, $ST stands for the last exit
     * status and `report STATUS` prints "rc=STATUS pwd=DIR". */
    RunResult run(std::string body, const std::string &input = "") {
        std::string status = GetParam() == "fish" ? "$status" : "$?";
        for (size_t at; (at = body.find("$ST")) != std::string::npos;) body.replace(at, 3, status);
        std::vector<std::string> argv{shell};
        std::string script;
        if (GetParam() == "fish") {
            argv.push_back("--no-config");
            script =
                "zub-shell-init fish | source\n"
                "function report; printf 'rc=%s pwd=%s\\n' $argv[1] $PWD; end\n";
        } else {
            argv.push_back(GetParam() == "zsh" ? "-f" : "--norc");
            script = "eval \"$(zub-shell-init " + GetParam() +
                     ")\"\n"
                     "report() { printf 'rc=%s pwd=%s\\n' \"$1\" \"$PWD\"; }\n";
        }
        argv.push_back("-c");
        argv.push_back(script + body + "\n");
        return run_program(argv, h.env, input, h.dir.path);
    }

    /* Shell code that prints the candidates the completion offers for word after "zub",
     * one a line (fish adds a tab and a description). word holds no single quote. */
    std::string completions(const std::string &word) const {
        if (GetParam() == "bash")
            return "_zub_complete zub '" + word +
                   "' zub; for w in \"${COMPREPLY[@]}\"; do printf '%s\\n' \"$w\"; done";
        if (GetParam() == "zsh")
            // Outside an interactive completion the candidates handed to compadd are printed.
            return "typeset -A compstate; words=(zub '" + word + "'); CURRENT=2 PREFIX='" + word +
                   "' SUFFIX=\ncompadd() { while [[ $1 != -- ]]; do shift; done; shift; "
                   "print -rl -- \"$@\"; }\n_zub";
        return "complete -C'zub " + word + "'";
    }

    /* The lines of the run's output that report beginning "rc=". */
    static std::vector<std::string> reports(const RunResult &r) {
        std::vector<std::string> out;
        std::stringstream ss(r.out);
        for (std::string line; std::getline(ss, line);)
            if (line.rfind("rc=", 0) == 0) out.push_back(line);
        return out;
    }

    /* The report of a run that ended in path (where it started when path is empty). */
    std::string at(const std::string &path, int status = 0) const {
        return "rc=" + std::to_string(status) + " pwd=" + (path.empty() ? h.dir.path : path);
    }
};

struct GoCase {
    const char *name;     /* directory made under the data directory */
    const char *fragment; /* what the user types */
    bool arrives;         /* whether the shell ends up in it */
    int status;
};

/* Names that a go script read as shell code would run, split or widen; each must lead
 * into exactly that directory or, where the go script cannot hold it, nowhere. */
const GoCase goCases[] = {
    {"uniq", "uniq", true, 0},
    {"$(touch x)", "$(touch x)", true, 0},
    {"`touch y`", "`touch y`", true, 0},
    {"a b  c", "a b  c", true, 0},
    {"it's", "it's", true, 0},
    {"50%", "50%", true, 0},
    {"100%%", "100%%", true, 0},
    {"*star", "*star", true, 0},
    {"-dash", "?dash", true, 0},
    {"semi;colon", "semi;colon", true, 0},
    // The go script cannot hold a double quote: the empty script, no change.
    {"q\"uote", "q\"uote", false, 0},
    // A backslash reads back as a separator: the directory is not found.
    {"back\\slash", "back?slash", false, 1},
};

TEST_P(ShellTest, GoesIntoEveryAwkwardName) {
    std::vector<std::string> names;
    for (auto &c : goCases) names.push_back(c.name);
    h.tree(names);
    for (auto &c : goCases) {
        SCOPED_TRACE(c.name);
        h.env["F"] = c.fragment;
        RunResult r = run("zub \"$F\"; report $ST");
        EXPECT_EQ(reports(r),
                  std::vector<std::string>{at(c.arrives ? h.data + "/" + c.name : "", c.status)})
            << r.err;
    }
    RunResult found =
        run_program({"/usr/bin/find", h.dir.path, "-name", "x", "-o", "-name", "y"}, h.env);
    EXPECT_EQ(found.out, "") << "a directory name was run";
    // Each call used a private go script of its own and removed it.
    EXPECT_FALSE(file_exists(h.file("zubgo.cmd")));
    RunResult left = run_program({"/usr/bin/find", h.env["TMPDIR"], "-name", "zub.*"}, h.env);
    EXPECT_EQ(left.out, "");
}

/* Go scripts as the program writes them, and others it never writes: only the exact form
 * leads anywhere. A stand-in program writes the script into the directory given by -G. */
TEST_P(ShellTest, ReadsTheGoScriptAsData) {
    h.tree({"uniq", "100%"});
    std::string bin = h.dir.path + "/bin";
    make_dirs(bin);
    write_file(bin + "/zub",
               "#!/bin/sh\n[ \"$1\" = -G ] && printf '%s' \"$GOSCRIPT\" >\"$2/zubgo.cmd\"\n");
    chmod((bin + "/zub").c_str(), 0755);
    h.env["PATH"] = bin + ":" + h.env["PATH"];
    std::string quoted = h.data;
    for (char &c : quoted)
        if (c == '/') c = '\\';
    std::string cd = "cd \"" + quoted + "\\uniq\"";
    struct {
        std::string script;
        std::string arrives; /* directory below data, empty for none */
        bool complains;
    } cases[] = {
        {"@echo off\n" + cd + "\n", "uniq", false},
        {"@echo off\nc:\n" + cd + "\n", "uniq", false},
        {"@echo off\npushd \"" + quoted + "\\uniq\"\n", "uniq", false},
        {"@echo off\ncd \"" + quoted + "\\100%%\"\n", "100%", false},
        {"@echo off\n" + cd, "uniq", false},
        {"\n", "", false},
        {"", "", false},
        {"@echo off\n" + cd + "\ncd /\n", "", true},
        {cd + "\n", "", true},
        {"@echo off\nc:\nd:\n" + cd + "\n", "", true},
        {"@echo off\ncd " + quoted + "\\uniq\n", "", true},
        {"@echo off\ncd \"\"\n", "", true},
        {"@echo off\ncd \"\\" + std::string(1019, 'a') + "\"\n", "", true},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.script);
        h.env["GOSCRIPT"] = c.script;
        RunResult r = run("zub x; report $ST");
        EXPECT_EQ(reports(r),
                  std::vector<std::string>{at(c.arrives.empty() ? "" : h.data + "/" + c.arrives)});
        EXPECT_EQ(r.err.find("unexpected go script") != std::string::npos, c.complains) << r.err;
    }
}

TEST_P(ShellTest, ChoosesStepsBackAndStaysOnNoMatch) {
    h.tree({"one/src", "two/src", "uniq", "other"});
    // The numbered chooser reads the answer from the same standard input as the shell.
    RunResult chosen = run("zub -o src; report $ST", "2\n");
    EXPECT_EQ(reports(chosen), std::vector<std::string>{at(h.data + "/two/src")}) << chosen.err;
    EXPECT_NE(chosen.out.find("Please choose one"), std::string::npos);

    RunResult stack = run("zub uniq; zub other; zub -; report $ST; zub +; report $ST");
    EXPECT_EQ(reports(stack),
              (std::vector<std::string>{at(h.data + "/uniq"), at(h.data + "/other")}))
        << stack.err;

    RunResult none = run("zub nomatch; report $ST");
    EXPECT_EQ(reports(none), std::vector<std::string>{at("")});
    EXPECT_NE(none.err.find("nomatch"), std::string::npos);
}

TEST_P(ShellTest, HonoursTheUsersGoScriptOptions) {
    h.tree({"uniq"});
    std::string own = h.dir.path + "/own";
    make_dirs(own);
    h.env["G"] = own;
    RunResult given = run("zub -G \"$G\" uniq; report $ST");
    EXPECT_EQ(reports(given), std::vector<std::string>{at(h.data + "/uniq")}) << given.err;
    EXPECT_NE(read_file(own + "/zubgo.cmd").find("cd \""), std::string::npos);

    // -h ends the run before -G is read: the old script there must not be followed.
    RunResult stale = run("zub -h -G \"$G\"; report $ST");
    EXPECT_EQ(reports(stale), std::vector<std::string>{at("")});

    // -h emptied the default go script; -GN must not write it again.
    remove(h.file("zubgo.cmd").c_str());
    RunResult none = run("zub -GN uniq; report $ST");
    EXPECT_EQ(reports(none), std::vector<std::string>{at("")});
    EXPECT_FALSE(file_exists(h.file("zubgo.cmd")));
}

TEST_P(ShellTest, PassesTheProgramsExitStatus) {
    h.tree({"uniq"});
    h.env["ZUBHOME"] = "/" + std::string(1004, 'a');
    RunResult r = run("zub uniq; report $ST");
    EXPECT_EQ(reports(r), std::vector<std::string>{at("", 1)});
}

TEST_P(ShellTest, CompletesOptionsAndFragments) {
    h.tree({"one/src", "two/src", "uniq"});
    RunResult dirs = run(completions("sr"));
    // bash keeps the fragment among several matches, so that it is not replaced by their
    // common beginning.
    EXPECT_EQ(dirs.out,
              h.data + "/one/src\n" + h.data + "/two/src\n" + (GetParam() == "bash" ? "sr\n" : ""))
        << dirs.err;
    // zsh leaves choosing the options that fit the word to compadd.
    if (GetParam() != "zsh") {
        RunResult opts = run(completions("-rm"));
        EXPECT_EQ(opts.out,
                  GetParam() == "bash" ? "-rmtree\n" : "-rmtree\tRemove <dir> recursive\n");
    }
    // Without a tree file, completing would start a scan of the whole home directory.
    remove(h.file("treedata.zub").c_str());
    RunResult none = run(completions("sr"));
    EXPECT_EQ(none.out, "");
    EXPECT_FALSE(file_exists(h.file("treedata.zub")));
}

TEST_P(ShellTest, CompletesEveryOptionOfTheHelp) {
    std::set<std::string> help = help_options(h);
    ASSERT_GT(help.size(), 40u);
    RunResult r = run(completions("-") + "\n" + completions("+") + "\n" + completions("="));
    std::set<std::string> offered;
    std::stringstream ss(r.out);
    for (std::string line; std::getline(ss, line);) offered.insert(line.substr(0, line.find('\t')));
    EXPECT_EQ(offered, help) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Shells, ShellTest, ::testing::Values("bash", "zsh", "fish"),
                         [](const ::testing::TestParamInfo<std::string> &info) {
                             return info.param;
                         });

TEST(ShellInit, RefusesAnUnknownShell) {
    ZubHome h;
    for (std::string arg : {"tcsh", ""}) {
        RunResult r = run_program({ZUB_SOURCE_DIR "/shell/zub-shell-init", arg}, h.env);
        EXPECT_EQ(r.status, 2) << arg;
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("Usage: zub-shell-init"), std::string::npos);
    }
}

}  // namespace
