/* An interrupt (C-c) typed in the full-screen chooser reached through the shell function,
 * in real interactive shells inside tmux: the shell stays where it was, with its INT trap
 * as it was, reports a failure and goes on. */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "harness.h"
#include "tmux.h"

namespace {

struct InteractiveShell {
    const char *name;
    const char *command; /* started without start-up files */
    const char *init;    /* enables the integration and sets a prompt and an INT trap */
    const char *check;   /* prints AT:<directory>:<status of the last command> */
};

const InteractiveShell shells[] = {
    {"bash", "bash --norc",
     "eval \"$(zub-shell-init bash)\"; trap 'echo int' INT; trap -p INT >\"$HOME/before\"; "
     "PS1='RE''ADY$ '",
     "echo \"AT:$PWD:$?\"; trap -p INT >\"$HOME/after\"; cmp -s \"$HOME/before\" "
     "\"$HOME/after\" && echo TRAP-KEPT"},
    {"zsh", "zsh -f",
     "eval \"$(zub-shell-init zsh)\"; trap 'echo int' INT; trap >\"$HOME/before\"; "
     "PS1='RE''ADY$ '",
     "echo \"AT:$PWD:$?\"; trap >\"$HOME/after\"; cmp -s \"$HOME/before\" \"$HOME/after\" && "
     "echo TRAP-KEPT"},
    {"fish", "fish --no-config",
     "zub-shell-init fish | source; function fish_prompt; echo 'RE''ADY$ '; end",
     "echo \"AT:$PWD:$status\"; echo TRAP-KEPT"},
};

void PrintTo(const InteractiveShell &s, std::ostream *os) { *os << s.name; }

class ShellInterrupt : public ::testing::TestWithParam<InteractiveShell> {};

TEST_P(ShellInterrupt, LeavesTheShellWhereItWas) {
    const InteractiveShell &s = GetParam();
    std::string program = std::string("/usr/bin/") +
                          std::string(s.command).substr(0, std::string(s.command).find(' '));
    if (access(program.c_str(), X_OK) != 0)
        GTEST_SKIP() << s.name << " is not installed (tools/deps test installs it)";
    zubtest::ZubHome home;
    std::string list;
    for (int i = 1; i <= 30; i++) {
        std::string dir = home.home + "/proj" + std::to_string(i) + "/src";
        zubtest::make_dirs(dir);
        list += dir + "\n";
    }
    zubtest::write_file(home.file("treedata.zub"), list);
    std::string bin = ZUB_BINARY;
    home.env["PATH"] =
        bin.substr(0, bin.rfind('/')) + ":" ZUB_SOURCE_DIR "/shell:" + home.env["PATH"];
    std::string command = "cd '" + home.home + "' && env -i";
    for (auto &kv : home.env) command += " '" + kv.first + "=" + kv.second + "'";
    command += " TERM=screen " + std::string(s.command);
    zubtest::Tmux tmux(command, 80, 24);

    tmux.text(s.init);
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.waitFor("READY$"));
    tmux.text("clear; zub src");
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.waitFor("Please choose one"));
    tmux.keys("C-c");
    ASSERT_TRUE(tmux.waitFor("READY$"));
    tmux.text(s.check);
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.waitFor("TRAP-KEPT"));
    std::string screen = tmux.screen();
    EXPECT_NE(screen.find("AT:" + home.home + ":"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("AT:" + home.home + ":0"), std::string::npos)
        << "an interrupted choice reported success:\n"
        << screen;

    // The shell goes on: the next jump works.
    tmux.text("clear; zub proj7/src; echo \"AT2:$PWD\"");
    tmux.keys("Enter");
    EXPECT_TRUE(tmux.waitFor("AT2:" + home.home + "/proj7/src"));
}

INSTANTIATE_TEST_SUITE_P(Shells, ShellInterrupt, ::testing::ValuesIn(shells),
                         [](const ::testing::TestParamInfo<InteractiveShell> &info) {
                             return std::string(info.param.name);
                         });

}  // namespace
