/* The shell functions printed by zub-shell-init, run in the real shells: where the shell
 * ends up, the exit status the caller sees, that directory names are never run as code,
 * the private go-script directory of each shell, and the completions. */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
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
struct ShellHome : TreeHome {
    ShellHome() {
        env["PATH"] =
            dir_of(ZUB_BINARY) + ":" + ZUB_SOURCE_DIR "/shell" + ":/usr/local/bin:/usr/bin:/bin";
        make_dirs(data);
    }
};

/* The languages the test scripts are written in. */
enum class Dialect { Posix, Fish, Tcsh, Elvish, Xonsh };

/* How each shell is started without its start-up files, and which integration it takes. */
struct ShellKind {
    const char *name;
    const char *program;
    std::vector<std::string> options; /* before -c */
    const char *init;                 /* the argument of zub-shell-init */
    Dialect dialect;
    bool completes;
    bool hooks; /* has a directory hook with --hook */
};

const ShellKind shellKinds[] = {
    {"bash", "bash", {"--norc"}, "bash", Dialect::Posix, true, true},
    {"zsh", "zsh", {"-f"}, "zsh", Dialect::Posix, true, true},
    {"fish", "fish", {"--no-config"}, "fish", Dialect::Fish, true, true},
    {"dash", "dash", {}, "sh", Dialect::Posix, false, false},
    {"busybox", "busybox", {"sh"}, "sh", Dialect::Posix, false, false},
    {"mksh", "mksh", {}, "sh", Dialect::Posix, false, false},
    {"ksh93", "ksh93", {}, "sh", Dialect::Posix, false, false},
    {"yash", "yash", {}, "sh", Dialect::Posix, false, true},
    {"tcsh", "tcsh", {"-f"}, "tcsh", Dialect::Tcsh, false, true},
    {"elvish", "elvish", {"-norc"}, "elvish", Dialect::Elvish, true, true},
    {"xonsh", "xonsh", {"--no-rc"}, "xonsh", Dialect::Xonsh, true, true},
};

void PrintTo(const ShellKind &kind, std::ostream *os) { *os << kind.name; }

class ShellTest : public ::testing::TestWithParam<ShellKind> {
   protected:
    ShellHome h;
    std::string shell;
    std::vector<std::string> runAs; /* words before the shell: another user */
    ShellKind kind = GetParam();
    Dialect dialect = kind.dialect;
    bool fish = dialect == Dialect::Fish;
    bool posix = dialect == Dialect::Posix;

    void SetUp() override {
        shell = find_shell(kind.program);
        if (shell.empty())
            GTEST_SKIP() << kind.name << " is not installed (tools/deps test installs it); its "
                         << "tests are skipped";
    }

    static void replaceAll(std::string &text, const std::string &from, const std::string &to) {
        for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
            text.replace(at, from.size(), to);
    }

    /* The shell code that enables the integration (with extra arguments of zub-shell-init)
     * and defines `report STATUS`, which prints "rc=STATUS pwd=DIR". elvish and xonsh have
     * no exit status: their zub is wrapped to keep the program's in $st, $ST. */
    std::string prelude(const std::string &initArgs = "") const {
        std::string init = std::string("zub-shell-init ") + kind.init + initArgs;
        switch (dialect) {
            case Dialect::Fish:
                return init +
                       " | source\n"
                       "function report; printf 'rc=%s pwd=%s\\n' $argv[1] $PWD; end\n";
            case Dialect::Tcsh:
                // An alias is only known to the lines after the one defining it.
                return "eval \"`" + init +
                       "`\"\n"
                       "alias report 'printf \"rc=%s pwd=%s\\n\" \\!:1 $cwd:q'\n";
            case Dialect::Elvish:
                return "var st = 0\nvar __zub_real~ = $zub~\n"
                       "fn zub {|@a| try { __zub_real $@a; set st = 0 } catch e {\n"
                       "  echo (to-string $e[reason]) >&2\n"
                       "  if (has-key $e[reason] exit-status) { set st = $e[reason][exit-status] "
                       "} else { set st = 1 } } }\n"
                       "fn report {|rc| printf \"rc=%s pwd=%s\\n\" $rc $pwd }\n";
            case Dialect::Xonsh:
                return "execx($(" + init +
                       "))\n"
                       "from xonsh.tools import unthreadable\n"
                       "_real = aliases['zub']\n"
                       "@unthreadable\n"
                       "def _wrap(args, stdin=None):\n"
                       "    rc = _real(args)\n"
                       "    $ST = str(rc)\n"
                       "    return rc\n"
                       "aliases['zub'] = _wrap\n"
                       "aliases['report'] = lambda args: print('rc=' + args[0] + ' pwd=' + $PWD)\n";
            case Dialect::Posix:
                break;
        }
        return "eval \"$(" + init +
               ")\"\n"
               "report() { printf 'rc=%s pwd=%s\\n' \"$1\" \"$PWD\"; }\n";
    }

    /* Runs body after enabling the integration, with the body's own code before it
     * (pre). In body, $ST stands for the last exit status, "$G" for the environment
     * variable G. */
    RunResult run(std::string body, const std::string &input = "", const std::string &pre = "",
                  const std::string &initArgs = "") {
        std::string status = fish                         ? "$status"
                             : dialect == Dialect::Tcsh   ? "$status"
                             : dialect == Dialect::Elvish ? "$st"
                             : dialect == Dialect::Xonsh  ? "$ST"
                                                          : "$?";
        replaceAll(body, "$ST", status);
        if (dialect == Dialect::Elvish)
            for (std::string name : {"A", "B", "G"})
                replaceAll(body, "\"$" + name + "\"", "$E:" + name);
        std::vector<std::string> argv = runAs;
        argv.push_back(shell);
        argv.insert(argv.end(), kind.options.begin(), kind.options.end());
        std::string script = pre + prelude(initArgs) + body + "\n";
        argv.push_back("-c");
        if (dialect == Dialect::Elvish) {
            // The integration's names live in the namespace of its eval: the test goes there.
            std::map<std::string, std::string> env = h.env;
            env["ZUBTEST_BODY"] = prelude() + body + "\n";
            argv.push_back("eval (zub-shell-init elvish" + initArgs +
                           " | slurp)\"\\n\"$E:ZUBTEST_BODY");
            return run_program(argv, env, input, h.dir.path);
        }
        argv.push_back(script);
        return run_program(argv, h.env, input, h.dir.path);
    }

    /* Shell code that prints the candidates the completion offers for word after "zub",
     * one a line (fish adds a tab and a description). word holds no single quote. */
    std::string completions(const std::string &word) const {
        if (std::string(kind.name) == "bash")
            return "_zub_complete zub '" + word +
                   "' zub; for w in \"${COMPREPLY[@]}\"; do printf '%s\\n' \"$w\"; done";
        if (std::string(kind.name) == "zsh")
            // Outside an interactive completion the candidates handed to compadd are printed.
            return "typeset -A compstate; words=(zub '" + word + "'); CURRENT=2 PREFIX='" + word +
                   "' SUFFIX=\ncompadd() { while [[ $1 != -- ]]; do shift; done; shift; "
                   "print -rl -- \"$@\"; }\n_zub";
        if (dialect == Dialect::Elvish) return "__zub_complete zub '" + word + "' | to-lines";
        if (dialect == Dialect::Xonsh)
            return "from xonsh.completer import Completer\n"
                   "for c in sorted(Completer().complete('" +
                   word + "', 'zub " + word + "', 4, " + std::to_string(4 + word.size()) +
                   ", multiline_text='zub " + word +
                   "', cursor_index=" + std::to_string(4 + word.size()) +
                   ")[0]):\n    print(c)\n\n";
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
    std::string name;     /* directory made under the data directory */
    std::string fragment; /* what the user types; empty for the whole path */
};

/* Names that a go script read as shell code would run, split or widen, and names its
 * quoted form cannot hold: each must lead into exactly that directory. */
const GoCase goCases[] = {
    {"uniq", "uniq"},
    {"$(touch ran1)", "$(touch ran1)"},
    {"`touch ran2`", "`touch ran2`"},
    {"a b  c", "a b  c"},
    {"it's", "it's"},
    {"q\"uote", "q\"uote"},
    {"50%", "50%"},
    {"100%%", "100%%"},
    {"*star", "*star"},
    {"-dash", "?dash"},
    {"semi;colon", "semi;colon"},
    {"x;touch ran3", "x;touch ran3"},
    {"\"; touch ran4; \"", "?; touch ran4; ?"},
    // The program reads a backslash typed as a separator; the tree file keeps it.
    {"back\\slash", "back?slash"},
    {"tail\\", "tail?"},
    // Typed as a pattern: fish in the C locale and yash do not pass such bytes on as typed.
    {"bad\xff\xfe", "bad*"},
    // A tree file cannot hold a line break: the whole path is typed.
    {"line\nbreak", ""},
    {"ends\n", ""},
};

/* The shells that cannot hold bytes that are no character of the locale stay where they
 * are, say so and fail. */
bool holdsAnyByte(const ShellKind &kind, const std::string &name) {
    return std::string(kind.name) != "yash" || name.find('\xff') == std::string::npos;
}

TEST_P(ShellTest, GoesIntoEveryAwkwardName) {
    std::vector<std::string> names;
    for (auto &c : goCases)
        if (c.name.find('\n') == std::string::npos) names.push_back(c.name);
    h.tree(names);
    // The shell writes where it is as bytes; some cannot compare such names themselves.
    std::string check =
        fish                         ? "zub $F; set rc $status; printf '%s' $PWD >$HOME/pwd; "
                                       "echo rc=$rc"
        : dialect == Dialect::Tcsh   ? "zub $F:q; set rc = $status; printf '%s' $cwd:q >$HOME/pwd; "
                                       "echo rc=$rc"
        : dialect == Dialect::Elvish ? "zub $E:F; printf '%s' $pwd >$E:HOME/pwd; echo rc=$st"
        : dialect == Dialect::Xonsh
            ? "zub $F\nimport os\nopen($HOME + '/pwd', 'wb').write(os.fsencode($PWD))\n"
              "print('rc=' + $ST)"
            : "zub \"$F\"; rc=$?; printf '%s' \"$PWD\" >\"$HOME/pwd\"; echo rc=$rc";
    for (auto &c : goCases) {
        SCOPED_TRACE(c.name);
        std::string target = h.data + "/" + c.name;
        make_dirs(target);
        h.env["F"] = c.fragment.empty() ? target : c.fragment;
        RunResult r = run(check);
        bool holds = holdsAnyByte(kind, c.name);
        EXPECT_EQ(r.out.substr(r.out.find("rc=")), holds ? "rc=0\n" : "rc=1\n") << r.out << r.err;
        EXPECT_EQ(read_file(h.file("pwd")), holds ? target : h.dir.path);
        if (!holds) {
            EXPECT_NE(r.err.find("cannot hold the name"), std::string::npos) << r.err;
        }
    }
    RunResult found = run_program({"/usr/bin/find", h.dir.path, "-name", "ran*"}, h.env);
    EXPECT_EQ(found.out, "") << "a directory name was run";
}

/* Path files as the program writes them, and others it never writes: only a path ended
 * by its NUL leads anywhere. A stand-in program writes the file into the directory given
 * by -G, and only when the integration asked for it. */
TEST_P(ShellTest, ReadsThePathFileAsData) {
    h.tree({"uniq"});
    std::string bin = h.dir.path + "/bin";
    make_dirs(bin);
    // tcsh asks for the link the program makes instead (ZUB_GO_RAW=link): the stand-in makes
    // it as the program would, from an absolute path.
    write_file(bin + "/zub",
               "#!/bin/sh\n[ \"$1\" = -G ] && [ \"$ZUB_GO_RAW\" = 1 ] && "
               "printf \"$GOPATH\" \"$PATHBYTES\" >\"$2/zubgo.path\"\n"
               "if [ \"$1\" = -G ] && [ \"$ZUB_GO_RAW\" = link ]; then rm -f \"$2/zubgo.link\"; "
               "case $PATHBYTES in '') ;; /*) ln -s \"$PATHBYTES\" \"$2/zubgo.link\" ;; "
               "*) ln -s \"$PWD/$PATHBYTES\" \"$2/zubgo.link\" ;; esac; fi\n");
    chmod((bin + "/zub").c_str(), 0755);
    h.env["PATH"] = bin + ":" + h.env["PATH"];
    // fish, tcsh's helper and the POSIX shells drop the NUL as they read: they cannot tell a file
    // without one, which the program never leaves.
    bool strict = dialect == Dialect::Elvish || dialect == Dialect::Xonsh ||
                  (posix && std::string(kind.init) != "sh");
    struct {
        std::string format;
        std::string bytes;
        std::string arrives; /* directory below data, empty for none */
        bool complains;
    } cases[] = {
        {"%s\\0", h.data + "/uniq", "uniq", false},
        {"%s\\0", "d/uniq", "uniq", false}, /* relative to where the shell is */
        {"%s\\0", "", "", false},
        {"%s", "", "", false},
        {"%s", h.data + "/uniq", strict ? "" : "uniq", strict},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.format + " " + c.bytes);
        h.env["GOPATH"] = c.format;
        h.env["PATHBYTES"] = c.bytes;
        RunResult r = run("zub x; report $ST");
        EXPECT_EQ(reports(r),
                  std::vector<std::string>{
                      at(c.arrives.empty() ? "" : h.data + "/" + c.arrives, c.complains ? 1 : 0)})
            << r.err;
        EXPECT_EQ(r.err.find("unexpected go path file") != std::string::npos, c.complains) << r.err;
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
    EXPECT_EQ(reports(none), std::vector<std::string>{at("", 1)});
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

/* A jump that does not happen fails like cd: status 1, the shell where it was. */
TEST_P(ShellTest, FailsWhereNoJumpHappens) {
    h.tree({"uniq", "gone"});
    remove_tree(h.data + "/gone");
    RunResult r = run("zub nomatch; report $ST; zub gone; report $ST; zub uniq; report $ST");
    EXPECT_EQ(reports(r), (std::vector<std::string>{at("", 1), at("", 1), at(h.data + "/uniq")}))
        << r.err;
}

/* Under errexit a jump is a command like cd: the script goes on after one that worked and
 * can test one that failed; the caller's INT trap is left as it was. */
TEST_P(ShellTest, KeepsTheCallersOptionsAndTraps) {
    if (!posix) GTEST_SKIP() << kind.name << " has no errexit and traps of this kind";
    h.tree({"one/src", "two/src", "uniq"});
    RunResult r =
        run("trap 'echo int' INT; trap >\"$HOME/before\"\n"
            "zub uniq; echo @went\n"
            "zub -o src; echo @chose\n"
            "zub nomatch || echo @failed\n"
            "if zub nomatch; then echo @wrong; fi\n"
            "trap >\"$HOME/after\"; cmp -s \"$HOME/before\" \"$HOME/after\" && echo @traps kept\n"
            "report $ST",
            "1\n", "set -eu\n");
    std::string marks;
    std::stringstream ss(r.out);
    for (std::string line; std::getline(ss, line);)
        if (line[0] == '@' || line.rfind("rc=", 0) == 0) marks += line + "\n";
    EXPECT_EQ(marks, "@went\n@chose\n@failed\n@traps kept\n" + at(h.data + "/one/src") + "\n")
        << r.out << r.err;
    EXPECT_NE(read_file(h.file("before")).find("echo int"), std::string::npos);
}

/* One private directory per shell, under XDG_RUNTIME_DIR when set, made at start-up, the
 * same for every jump, gone when the shell ends; an EXIT trap set before still runs. */
TEST_P(ShellTest, KeepsOnePrivateDirectoryPerShell) {
    if (!posix && !fish) GTEST_SKIP() << "see KeepsOnePrivateDirectoryWithoutExitTrap";
    h.tree({"uniq", "other"});
    for (bool runtime : {true, false}) {
        SCOPED_TRACE(runtime ? "XDG_RUNTIME_DIR" : "TMPDIR");
        std::string base = runtime ? h.dir.path + "/run" : h.env["TMPDIR"];
        make_dirs(base);
        if (runtime)
            h.env["XDG_RUNTIME_DIR"] = base;
        else
            h.env.erase("XDG_RUNTIME_DIR");
        std::string top = "find \"" + base + "\" -mindepth 1 -maxdepth 1 -printf '%P %m\\n'\n";
        std::string all = "find \"" + base + "\" -mindepth 1 -name 'zub*' ! -name zubgo.err " +
                          "-printf '%P %m\\n' | sort\n";
        std::string pre =
            fish ? "function bye --on-event fish_exit; echo bye; end\n" : "trap 'echo bye' EXIT\n";
        RunResult r = run(top + "zub uniq\n" + all + "zub other; zub nomatch\n" + all, "", pre);
        std::stringstream ss(r.out);
        std::string dir;
        ss >> dir;
        ASSERT_EQ(dir.rfind("zub.", 0), 0u) << r.out << r.err;
        std::string used = dir + " 700\n" + dir + "/zubgo.cmd 644\n" + dir + "/zubgo.path 600\n";
        std::string lists;
        for (std::string line; std::getline(ss, line);)
            if (line.rfind("zub.", 0) == 0) lists += line + "\n";
        EXPECT_EQ(lists, used + used) << r.out;
        EXPECT_EQ(r.out.substr(r.out.size() - 4), "bye\n");
        RunResult left = run_program({"/usr/bin/find", base, "-mindepth", "1"}, h.env);
        EXPECT_EQ(left.out, "") << "left behind";
    }
}

/* Many jumps leave no file behind in the temporary directory. */
TEST_P(ShellTest, LeavesNoTemporaryFiles) {
    h.tree({"uniq", "other"});
    std::string loop =
        fish                       ? "for i in (seq 20); zub uniq; zub other; zub nomatch; end\n"
        : dialect == Dialect::Tcsh ? "foreach i (`seq 20`)\nzub uniq\nzub other\nzub nomatch\nend\n"
        : dialect == Dialect::Elvish ? "for i [(range 20)] { zub uniq; zub other; zub nomatch }\n"
        : dialect == Dialect::Xonsh
            ? "for i in range(20):\n    zub uniq\n    zub other\n    zub nomatch\n\n"
            : "for i in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20; "
              "do zub uniq; zub other; zub nomatch; done\n";
    // tcsh's link to the last directory entered lies in the private directory until the
    // next run that does not jump.
    std::string count = dialect == Dialect::Elvish  ? "find $E:TMPDIR -mindepth 1 | wc -l\n"
                        : dialect == Dialect::Xonsh ? "find $TMPDIR -mindepth 1 | wc -l\n"
                        : dialect == Dialect::Tcsh
                            ? "find \"$TMPDIR\" -mindepth 1 ! -type l | wc -l\n"
                            : "find \"$TMPDIR\" -mindepth 1 | wc -l\n";
    RunResult r = run("zub uniq\n" + count + loop + "report $ST\n" + count);
    std::vector<std::string> counts;
    std::stringstream ss(r.out);
    for (std::string line; std::getline(ss, line);)
        if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos)
            counts.push_back(line);
    ASSERT_EQ(counts.size(), 2u) << r.out << r.err;
    std::string before = counts[0], after = counts[1];
    EXPECT_EQ(after, before) << r.out << r.err;
}

TEST_P(ShellTest, CompletesOptionsAndFragments) {
    if (!kind.completes) GTEST_SKIP() << kind.name << " has no completion";
    if (dialect == Dialect::Elvish) GTEST_SKIP() << "elvish completes options only";
    h.tree({"one/src", "two/src", "uniq"});
    RunResult dirs = run(completions("sr"));
    // bash keeps the fragment among several matches, so that it is not replaced by their
    // common beginning.
    EXPECT_EQ(dirs.out, h.data + "/one/src\n" + h.data + "/two/src\n" +
                            (std::string(kind.name) == "bash" ? "sr\n" : ""))
        << dirs.err;
    // zsh leaves choosing the options that fit the word to compadd.
    if (std::string(kind.name) != "zsh") {
        RunResult opts = run(completions("-rm"));
        EXPECT_EQ(opts.out, fish ? "-rmtree\tRemove <dir> recursive\n" : "-rmtree\n");
    }
    // Without a tree file, completing would start a scan of the whole home directory.
    remove(h.file("treedata.zub").c_str());
    RunResult none = run(completions("sr"));
    // xonsh goes on to its own completion of file names.
    if (dialect != Dialect::Xonsh) {
        EXPECT_EQ(none.out, "");
    }
    EXPECT_FALSE(file_exists(h.file("treedata.zub")));
}

// The tree file of a user whose files lie in the data directory is found there.
TEST_P(ShellTest, CompletesFromTheDataDirectory) {
    if (!kind.completes) GTEST_SKIP() << kind.name << " has no completion";
    if (dialect == Dialect::Elvish) GTEST_SKIP() << "elvish completes options only";
    h.tree({"one/src", "uniq"});
    std::string data = h.home + "/.local/share/zub";
    make_dirs(data);
    ASSERT_EQ(rename(h.file("treedata.zub").c_str(), (data + "/treedata.zub").c_str()), 0);
    RunResult dirs = run(completions("uni"));
    EXPECT_EQ(dirs.out, h.data + "/uniq\n") << dirs.err;
    EXPECT_FALSE(file_exists(h.file("treedata.zub")));
}

TEST_P(ShellTest, CompletesEveryOptionOfTheHelp) {
    if (!kind.completes) GTEST_SKIP() << kind.name << " has no completion";
    std::set<std::string> help = help_options(h);
    ASSERT_GT(help.size(), 40u);
    RunResult r = run(completions("-") + "\n" + completions("+") + "\n" + completions("="));
    std::set<std::string> offered;
    std::stringstream ss(r.out);
    for (std::string line; std::getline(ss, line);) offered.insert(line.substr(0, line.find('\t')));
    EXPECT_EQ(offered, help) << r.err;
}

/* tcsh and elvish run nothing when they exit: their private directory stays until the next
 * shell of their kind starts, which removes those of shells that have ended. xonsh removes
 * its own when it exits. */
TEST_P(ShellTest, KeepsOnePrivateDirectoryWithoutExitTrap) {
    if (posix || fish) GTEST_SKIP() << "see KeepsOnePrivateDirectoryPerShell";
    h.tree({"uniq"});
    std::string base = h.env["TMPDIR"];
    make_dirs(base);
    auto list = [&] {
        return run_program({"/usr/bin/find", base, "-mindepth", "1", "-maxdepth", "1", "-printf",
                            "%P %m\n"},
                           h.env)
            .out;
    };
    RunResult first = run("zub uniq; report $ST");
    EXPECT_EQ(reports(first), std::vector<std::string>{at(h.data + "/uniq")}) << first.err;
    std::string left = list();
    if (dialect == Dialect::Xonsh) {
        EXPECT_EQ(left, "") << "left behind";
        return;
    }
    ASSERT_EQ(left.rfind("zub.", 0), 0u) << left;
    EXPECT_EQ(std::count(left.begin(), left.end(), '\n'), 1) << left;
    EXPECT_EQ(left.substr(left.size() - 5), " 700\n");
    RunResult second = run("zub uniq; report $ST");
    EXPECT_EQ(reports(second), std::vector<std::string>{at(h.data + "/uniq")}) << second.err;
    std::string next = list();
    EXPECT_EQ(std::count(next.begin(), next.end(), '\n'), 1) << next;
    EXPECT_NE(next, left) << "the directory of the ended shell is still there";
}

/* With --hook, each change of directory by any means is handed to the program once, which
 * counts a visit; a command that leaves the directory as it is makes no call, nor does a
 * jump by zub, which the program counts itself. Without --hook nothing is recorded. A
 * stand-in before the program notes each call with ZUB_VISIT. */
TEST_P(ShellTest, HookRecordsEachChangeOfDirectory) {
    if (!kind.hooks) GTEST_SKIP() << kind.name << " has no directory hook";
    h.tree({"a", "b", "uniq"});
    std::string bin = h.dir.path + "/bin";
    make_dirs(bin);
    write_file(bin + "/zub",
               "#!/bin/sh\nif [ -n \"${ZUB_VISIT+x}\" ]; then printf '%s\\n' \"$ZUB_VISIT\" "
               ">>\"$HOME/calls\"; fi\nexec '" ZUB_BINARY "' \"$@\"\n");
    chmod((bin + "/zub").c_str(), 0755);
    h.env["PATH"] = bin + ":" + h.env["PATH"];
    std::string a = h.data + "/a", b = h.data + "/b";
    h.env["A"] = a;
    h.env["B"] = b;
    std::string body = "cd \"$A\"\ncd \"$B\"\ntrue\ncd \"$A\"\ntrue\nzub uniq\ntrue\nreport 0\n";
    for (bool hook : {true, false}) {
        SCOPED_TRACE(hook ? "--hook" : "without --hook");
        remove(h.file("calls").c_str());
        remove(h.file("visits.zub").c_str());
        RunResult r;
        if (std::string(kind.name) == "bash") {
            // The hook runs before each prompt: bash reads the lines as typed.
            std::vector<std::string> argv{shell, "--norc", "-i"};
            r = run_program(argv, h.env, prelude(hook ? " --hook" : "") + body + "exit\n",
                            h.dir.path);
        } else {
            r = run(body, "", "", hook ? " --hook" : "");
        }
        EXPECT_EQ(reports(r), std::vector<std::string>{at(h.data + "/uniq")}) << r.out << r.err;
        if (!hook) {
            EXPECT_FALSE(file_exists(h.file("calls")));
            EXPECT_FALSE(file_exists(h.file("visits.zub")));
            continue;
        }
        EXPECT_EQ(read_file(h.file("calls")), a + "\n" + b + "\n" + a + "\n") << r.err;
        std::map<std::string, std::string> counts;
        std::stringstream ss(read_file(h.file("visits.zub")));
        for (std::string line; std::getline(ss, line);)
            counts[line.substr(line.rfind('\t') + 1)] = line.substr(0, line.find('\t'));
        EXPECT_EQ(counts[a], "2");
        EXPECT_EQ(counts[b], "1");
        EXPECT_EQ(counts.count(h.dir.path), 0u) << "the directory the shell started in";
    }
}

/* Another installation taking over in a running shell: the program moves to a later
 * directory of PATH after the shell has run it once. Jumps, and with --hook the change of
 * directory that the hook reports, find it there. */
TEST_P(ShellTest, FindsTheProgramAgainWhereItMoved) {
    h.tree({"a", "b", "uniq"});
    std::string before = h.dir.path + "/before", after = h.dir.path + "/after";
    make_dirs(before);
    make_dirs(after);
    write_file(before + "/zub", "#!/bin/sh\nexec '" ZUB_BINARY "' \"$@\"\n");
    chmod((before + "/zub").c_str(), 0755);
    h.env["PATH"] = before + ":" + after + ":" + h.env["PATH"];
    h.env["A"] = before + "/zub";
    h.env["B"] = after + "/zub";
    std::string body = "zub a\nmv \"$A\" \"$B\"\ncd " + h.data + "/b\ntrue\nzub uniq\nreport $ST\n";
    std::string hook = kind.hooks ? " --hook" : "";
    RunResult r;
    if (std::string(kind.name) == "bash") {
        // The hook runs before each prompt: bash reads the lines as typed.
        replaceAll(body, "$ST", "$?");
        std::vector<std::string> argv{shell, "--norc", "-i"};
        r = run_program(argv, h.env, prelude(hook) + body + "exit\n", h.dir.path);
    } else {
        r = run(body, "", "", hook);
    }
    EXPECT_EQ(reports(r), std::vector<std::string>{at(h.data + "/uniq")}) << r.out << r.err;
    for (const char *complaint : {"No such file", "not found"})
        EXPECT_EQ(r.err.find(complaint), std::string::npos) << r.err;
    if (kind.hooks) {
        EXPECT_TRUE(file_exists(h.file("visits.zub"))) << "the hook's call failed";
    }
}

/* tcsh's hook is the cwdcmd alias: one the user had runs on after it at every change of
 * directory, jumps included, and reading the integration twice does not run either twice. */
TEST_P(ShellTest, HookKeepsTheUsersCwdcmd) {
    if (dialect != Dialect::Tcsh) GTEST_SKIP() << "the cwdcmd alias is tcsh's";
    h.tree({"a", "b", "uniq"});
    std::string a = h.data + "/a", b = h.data + "/b";
    h.env["A"] = a;
    h.env["B"] = b;
    h.env["G"] = h.file("user");
    std::string pre = "alias cwdcmd 'printf \"%s %s\\n\" user $cwd:q >>\"$G\"'\n";
    std::string twice = "eval \"`zub-shell-init tcsh --hook`\"\n";
    RunResult r = run(twice + "cd \"$A\"\ncd \"$B\"\nzub uniq\nreport $ST\n", "", pre, " --hook");
    EXPECT_EQ(reports(r), std::vector<std::string>{at(h.data + "/uniq")}) << r.out << r.err;
    EXPECT_EQ(read_file(h.file("user")),
              "user " + a + "\nuser " + b + "\nuser " + h.data + "/uniq\n")
        << r.err;
    std::stringstream ss(read_file(h.file("visits.zub")));
    std::map<std::string, std::string> counts;
    for (std::string line; std::getline(ss, line);)
        counts[line.substr(line.rfind('\t') + 1)] = line.substr(0, line.find('\t'));
    EXPECT_EQ(counts[a], "1");
    EXPECT_EQ(counts[b], "1");
}

const int kVictim = 65533, kAttacker = 65534;

/* Runs a shell command as the attacker. */
int asAttacker(const std::string &command) {
    std::vector<std::string> argv = as_user(kAttacker);
    argv.insert(argv.end(), {"/bin/sh", "-c", command});
    return run_program(argv, {}).status;
}

/* A -G into a sticky directory open to all, where another user left a path file of theirs
 * or a link to the victim's own file under the name the program writes: the program cannot
 * write the path and fails, and the shell neither follows what is there nor empties the
 * victim's file. The victim is an ordinary user here: root could remove what was planted. */
TEST_P(ShellTest, FollowsNoPathFileAnotherUserLeft) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as two other users";
    h.tree({"uniq"});
    const std::string shared = h.dir.path + "/shared", theirs = h.dir.path + "/theirs";
    make_dirs(shared);
    make_dirs(theirs);
    const std::string precious = h.file("precious"), pathFile = shared + "/zubgo.path";
    const std::string pointing = theirs + std::string(1, '\0');
    write_file(precious, pointing);
    ASSERT_EQ(run_program({"/bin/chown", "-R",
                           std::to_string(kVictim) + ":" + std::to_string(kVictim), h.dir.path},
                          {})
                  .status,
              0);
    chmod(h.dir.path.c_str(), 0755);
    // Neither's: the owner of a sticky directory may remove anything in it.
    ASSERT_EQ(chown(shared.c_str(), 0, 0), 0);
    chmod(shared.c_str(), 01777);
    runAs = as_user(kVictim);
    h.env["G"] = shared;
    const std::string plants[] = {
        "printf '%s\\0' '" + theirs + "' >'" + pathFile + "'; chmod 644 '" + pathFile + "'",
        "ln -s '" + precious + "' '" + pathFile + "'",
    };
    with_sticky_protection_off_and_on([&](const std::string &setting) {
        for (auto &plant : plants) {
            SCOPED_TRACE("protection " + setting + ": " + plant);
            remove(pathFile.c_str());
            ASSERT_EQ(asAttacker(plant), 0);
            RunResult r = run("zub -G \"$G\" uniq; report $ST");
            EXPECT_EQ(reports(r), std::vector<std::string>{at("", 1)}) << r.out << r.err;
            EXPECT_NE(r.err.find("zubgo.path"), std::string::npos) << r.err;
            EXPECT_EQ(read_file(precious), pointing);
        }
    });
}

/* A temporary-file cleaner removes the shell's private directory while the shell runs, and
 * another user makes one of the same name, open to all, holding links to the victim's file
 * (the path file) and to a directory of theirs (tcsh's link): the shell makes a new
 * directory of its own, goes where it was asked and leaves the victim's file whole. */
TEST_P(ShellTest, MakesANewPrivateDirectoryWhenItsOwnWasReplaced) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    h.tree({"uniq", "other"});
    const std::string theirs = h.dir.path + "/theirs", precious = h.file("precious");
    make_dirs(theirs);
    const std::string pointing = theirs + std::string(1, '\0');
    write_file(precious, pointing);
    chmod(h.dir.path.c_str(), 0755);
    chmod(h.env["TMPDIR"].c_str(), 01777);
    std::string bin = h.dir.path + "/bin";
    make_dirs(bin);
    write_file(bin + "/zubswap",
               "#!/bin/sh\nfor d in \"$TMPDIR\"/zub.*; do rm -rf \"$d\"; /usr/bin/setpriv "
               "--reuid=" +
                   std::to_string(kAttacker) + " --regid=" + std::to_string(kAttacker) +
                   " --clear-groups /bin/sh -c 'mkdir -m 777 \"$1\" && ln -s \"$2\" "
                   "\"$1/zubgo.path\" && ln -s \"$3\" \"$1/zubgo.link\"' sh \"$d\" '" +
                   precious + "' '" + theirs + "'; done\n");
    chmod((bin + "/zubswap").c_str(), 0755);
    h.env["PATH"] = bin + ":" + h.env["PATH"];
    RunResult r = run("zub uniq; report $ST\nzubswap\nzub other; report $ST");
    EXPECT_EQ(reports(r), (std::vector<std::string>{at(h.data + "/uniq"), at(h.data + "/other")}))
        << r.out << r.err;
    EXPECT_EQ(read_file(precious), pointing);
    RunResult left = run_program(
        {"/usr/bin/find", h.env["TMPDIR"], "-mindepth", "1", "-maxdepth", "1", "-user", "0"},
        h.env);
    EXPECT_EQ(std::count(left.out.begin(), left.out.end(), '\n'),
              dialect == Dialect::Tcsh || dialect == Dialect::Elvish ? 1 : 0)
        << left.out;
}

/* A shell that ends without its exit code (a kill, exec in most) leaves its private directory: the
 * next shell of its kind removes it, but not the directory of a shell still running, nor
 * another user's. */
TEST_P(ShellTest, RemovesTheDirectoriesOfShellsThatAreGone) {
    h.tree({"uniq"});
    const std::string base = h.env["TMPDIR"];
    pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    std::vector<std::string> kept;
    for (char tag : std::string("bzfstex")) {
        kept.push_back(base + "/zub." + tag + std::to_string(getpid()) + ".running");
        make_dirs(kept.back());
        chmod(kept.back().c_str(), 0700);
        if (geteuid() == 0) {
            kept.push_back(base + "/zub." + tag + std::to_string(child) + ".theirs");
            make_dirs(kept.back());
            chmod(kept.back().c_str(), 0700);
            ASSERT_EQ(chown(kept.back().c_str(), kAttacker, kAttacker), 0);
        }
    }
    auto ours = [&] {
        std::set<std::string> found;
        RunResult r = run_program({"/usr/bin/find", base, "-mindepth", "1", "-maxdepth", "1",
                                   "-name", "zub.*", "-printf", "%p\n"},
                                  h.env);
        std::stringstream ss(r.out);
        for (std::string line; std::getline(ss, line);)
            if (std::find(kept.begin(), kept.end(), line) == kept.end()) found.insert(line);
        return found;
    };
    std::string leave = fish                         ? "kill -9 $fish_pid"
                        : dialect == Dialect::Elvish ? "kill -9 $pid"
                        : dialect == Dialect::Xonsh  ? "import os\nos.kill(os.getpid(), 9)"
                                                     : "kill -9 $$";
    RunResult gone = run("zub uniq; report $ST\n" + leave);
    EXPECT_EQ(reports(gone), std::vector<std::string>{at(h.data + "/uniq")}) << gone.err;
    std::set<std::string> left = ours();
    ASSERT_EQ(left.size(), 1u) << "the ended shell's directory";
    RunResult next = run("zub uniq; report $ST");
    EXPECT_EQ(reports(next), std::vector<std::string>{at(h.data + "/uniq")}) << next.err;
    for (auto &dir : left) EXPECT_FALSE(file_exists(dir)) << dir;
    for (auto &dir : kept) EXPECT_TRUE(file_exists(dir)) << dir;
}

/* exec keeps the PID, and the shell it ends runs nothing: the shell that takes over removes
 * the directory of the one it replaced. */
TEST_P(ShellTest, RemovesTheDirectoryOfTheShellItReplaced) {
    if (dialect == Dialect::Elvish || dialect == Dialect::Xonsh)
        GTEST_SKIP() << "started with -c only in these tests";
    h.tree({"uniq", "other"});
    const std::string next = h.dir.path + "/next";
    write_file(next, prelude() + "zub other; report " + (posix ? "$?" : "$status") + "\n");
    std::string argv = shell;
    for (auto &option : kind.options) argv += " " + option;
    RunResult r = run("zub uniq; report $ST\nexec " + argv + " '" + next + "'");
    EXPECT_EQ(reports(r), (std::vector<std::string>{at(h.data + "/uniq"), at(h.data + "/other")}))
        << r.out << r.err;
    RunResult left = run_program(
        {"/usr/bin/find", h.env["TMPDIR"], "-mindepth", "1", "-maxdepth", "1", "-name", "zub.*"},
        h.env);
    // tcsh cannot remove its own at its end: the next tcsh does.
    EXPECT_EQ(std::count(left.out.begin(), left.out.end(), '\n'), dialect == Dialect::Tcsh ? 1 : 0)
        << left.out;
}

INSTANTIATE_TEST_SUITE_P(Shells, ShellTest, ::testing::ValuesIn(shellKinds),
                         [](const ::testing::TestParamInfo<ShellKind> &info) {
                             return std::string(info.param.name);
                         });

TEST(ShellInit, RefusesAnUnknownShell) {
    ZubHome h;
    for (std::string arg : {"cmd", ""}) {
        RunResult r = run_program({ZUB_SOURCE_DIR "/shell/zub-shell-init", arg}, h.env);
        EXPECT_EQ(r.status, 2) << arg;
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("Usage: zub-shell-init"), std::string::npos);
    }
}

}  // namespace
