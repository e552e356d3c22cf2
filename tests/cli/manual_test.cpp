/* The manual page: it renders without warnings and describes every option of the help. */
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "harness.h"

using namespace zubtest;

namespace {

const std::string page = ZUB_SOURCE_DIR "/doc/zub.1";

// Both tests ask this first and skip when groff is missing, so a machine without it reports a
// skip, not a failure.
bool have(const std::string &program) { return access(program.c_str(), X_OK) == 0; }

TEST(Manual, RendersWithoutWarnings) {
    if (!have("/usr/bin/groff")) GTEST_SKIP() << "groff is not installed";
    ZubHome h;
    // -z drops the formatted page and -ww turns on all of groff's warnings, so stderr holds
    // nothing but complaints about the page.
    RunResult r = run_program({"/usr/bin/groff", "-man", "-Tutf8", "-ww", "-z", page}, h.env);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
}

TEST(Manual, DescribesEveryOptionOfTheHelp) {
    if (!have("/usr/bin/groff")) GTEST_SKIP() << "groff is not installed";
    ZubHome h;
    // Plain text, no overstriking: each option heads an indented paragraph.
    std::string text =
        run_program({"/usr/bin/groff", "-man", "-Tascii", "-P-cbou", page}, h.env).out;
    std::string options = text.substr(0, text.find("\nSHELL INTEGRATION"));

    std::stringstream help(h.run({"-h"}).out);
    int checked = 0;
    bool inTable = false;
    for (std::string line; std::getline(help, line);) {
        if (line == "options:") {
            inTable = true;
            continue;
        }
        if (!inTable || line.size() <= 2) continue;
        // The names sit in the 15 columns after the two-space indent: "  -h, --help     show"
        // gives "-h," and "--help", and the description is left out.
        std::stringstream field(line.substr(2, 15));
        for (std::string word; field >> word;) {
            if (word.back() == ',') word.pop_back();
            std::string quoted = std::regex_replace(word, std::regex(R"([+=?\[\]\-])"), R"(\$&)");
            // "--help" is found at the seven-space indent either alone or behind one other name,
            // as in "-h, --help"; the closing group keeps it from matching a longer option.
            std::regex heading("\n {7}(\\S+, )?" + quoted + "([ ,\\[\n]|$)");
            EXPECT_TRUE(std::regex_search(options, heading)) << word << " is not described";
            checked++;
        }
    }
    // Guards against an empty pass: without an "options:" line the loop would check nothing.
    EXPECT_GT(checked, 40);
}

}  // namespace
