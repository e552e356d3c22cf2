/* The manual pages: they render without warnings, zub's describes every option of the help,
 * and both list every shell of the integration. */
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "harness.h"

using namespace zubtest;

namespace {

// The pages are rendered with groff and their text is held against what the programs themselves
// print: the shells in the usage of zub-shell-init and the options in the help of zub. All paths
// lead into the source tree, and each test is skipped where groff is missing.
const std::string page = ZUB_SOURCE_DIR "/doc/zub.1";
const std::string initPage = ZUB_SOURCE_DIR "/doc/zub-shell-init.1";
const std::string watchPage = ZUB_SOURCE_DIR "/doc/zub-watch.1";
const std::string shellInit = ZUB_SOURCE_DIR "/shell/zub-shell-init";

// access does not search PATH, so the program must be given with its full path.
bool have(const std::string &program) { return access(program.c_str(), X_OK) == 0; }

/* The page as plain text, no overstriking. */
std::string plainText(const std::string &manPage, const ZubHome &h) {
    // -P hands the flags to the terminal driver; escape sequences or backspaces between the
    // letters would defeat the text searches below.
    return run_program({"/usr/bin/groff", "-man", "-Tascii", "-P-cbou", manPage}, h.env).out;
}

TEST(Manual, RendersWithoutWarnings) {
    if (!have("/usr/bin/groff")) GTEST_SKIP() << "groff is not installed";
    ZubHome h;
    for (const std::string &p : {page, initPage, watchPage}) {
        // -ww turns on all warnings and -z drops the rendered text. Warnings need not change the
        // exit status, so stderr must be empty as well.
        RunResult r = run_program({"/usr/bin/groff", "-man", "-Tutf8", "-ww", "-z", p}, h.env);
        EXPECT_EQ(r.status, 0) << p;
        EXPECT_EQ(r.err, "") << p;
    }
}

/* Both synopses name the same shells: every one in zub-shell-init's usage, and only names
 * that it accepts. */
TEST(Manual, SynopsesListEveryShell) {
    if (!have("/usr/bin/groff")) GTEST_SKIP() << "groff is not installed";
    ZubHome h;
    std::string usage = run_program({"/bin/sh", shellInit, "--help"}, h.env).out;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(usage, m, std::regex("^Usage: zub-shell-init (\\S+)")));
    // Copied out, because m is filled again for each page.
    std::string used = m[1];
    for (const std::string &p : {page, initPage}) {
        std::string text = plainText(p, h);
        std::string synopsis = text.substr(0, text.find("\nDESCRIPTION"));
        // The list may be broken after a bar.
        synopsis = std::regex_replace(synopsis, std::regex("\\|\n *"), "|");
        ASSERT_TRUE(
            std::regex_search(synopsis, m, std::regex("zub-shell-init (\\S+) \\[--hook\\]")))
            << p << ":\n"
            << synopsis;
        // With a bar on both sides only whole names match: sh is not found in the tail of bash.
        std::string listed = "|" + std::string(m[1]) + "|";
        std::stringstream want(used);
        for (std::string shell; std::getline(want, shell, '|');)
            EXPECT_NE(listed.find("|" + shell + "|"), std::string::npos) << p << " lacks " << shell;
        // Now the other way round: a listed name must be accepted and yield a script.
        std::stringstream got(m[1]);
        for (std::string shell; std::getline(got, shell, '|');) {
            RunResult r = run_program({"/bin/sh", shellInit, shell}, h.env);
            EXPECT_EQ(r.status, 0) << p << " lists " << shell << ": " << r.err;
            EXPECT_NE(r.out, "") << p << " lists " << shell;
        }
    }
}

TEST(Manual, DescribesEveryOptionOfTheHelp) {
    if (!have("/usr/bin/groff")) GTEST_SKIP() << "groff is not installed";
    ZubHome h;
    // Each option heads an indented paragraph.
    std::string text = plainText(page, h);
    std::string options = text.substr(0, text.find("\nSHELL INTEGRATION"));

    std::stringstream help(h.run({"-h"}).out);
    int checked = 0;
    bool inTable = false;
    for (std::string line; std::getline(help, line);) {
        if (line == "options:") {
            inTable = true;
            continue;
        }
        // substr throws when it starts past the end, so short and blank lines are passed over. The
        // 15 columns taken hold the option names, not their descriptions.
        if (!inTable || line.size() <= 2) continue;
        std::stringstream field(line.substr(2, 15));
        for (std::string word; field >> word;) {
            if (word.back() == ',') word.pop_back();
            // Characters special to a regex get a backslash: +i becomes \+i.
            std::string quoted = std::regex_replace(word, std::regex(R"([+=?\[\]\-])"), R"(\$&)");
            // A heading stands exactly seven blanks in, perhaps after another option and a comma.
            // The closing group keeps an option from passing as the beginning of a longer one.
            std::regex heading("\n {7}(\\S+, )?" + quoted + "([ ,\\[\n]|$)");
            EXPECT_TRUE(std::regex_search(options, heading)) << word << " is not described";
            checked++;
        }
    }
    // Without this, a help whose table was not recognized would pass with nothing checked.
    EXPECT_GT(checked, 40);
}

}  // namespace
