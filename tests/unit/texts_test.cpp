/* The help (usage and the option table), version and licence texts, byte for byte where
 * they are fixed. */
#include "driver/texts.h"

#include <curses.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/langinfo.h"
#include "driver/options.h"
#include "harness.h"
#include "zub_config.h"

namespace {

/* What fn writes on standard output (file descriptor 1, through stdio). */
template <typename Fn>
std::string captureStdout(Fn fn) {
    zubtest::TempDir dir;
    std::string name = dir / "out";
    // Text buffered before the switch is flushed first, or it would land in the capture file
    // together with fn's own output.
    fflush(stdout);
    int saved = dup(1);
    FILE *file = fopen(name.c_str(), "w");
    dup2(fileno(file), 1);
    fn();
    // This flush must come before descriptor 1 is put back: text still in the stdio buffer would
    // otherwise go to the real output and be missing from the result.
    fflush(stdout);
    dup2(saved, 1);
    close(saved);
    fclose(file);
    return zubtest::read_file(name);
}

// Splits text at its newlines, which are not kept. Anything after the last newline is dropped, so
// "a\nb" gives only "a", and an empty text gives no lines.
std::vector<std::string> lines(const std::string &text) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        out.push_back(text.substr(start, nl - start));
    return out;
}

// The first line of the version and licence texts has single spaces. The help text spells its own,
// with two spaces around the version.
const std::string title =
    std::string("zub ") + ZUB_VERSION + " (" + ZUB_VERSION_DATE + ") - Tarnwick\n";

TEST(Texts, HelpUsageThenOptions) {
    std::string out = captureStdout(print_options_help);
    const std::string usageStart = std::string("zub  ") + ZUB_VERSION + "  (" + ZUB_VERSION_DATE +
                                   ") - Tarnwick\nUsage: zub [-a[a]] [-A <path>] [-b] [-c]";
    EXPECT_EQ(out.compare(0, usageStart.size(), usageStart), 0) << out;

    const std::string usageEnd =
        "       [-z #] [-[#]] [+[#]] [=] [drive:][dir]\n\n"
        "  [dir]   (partial) name of directory to change to.\n"
        "          Wildcards *, ? and [SET] are supported!\n\noptions:\n";
    size_t options = out.find(usageEnd);
    // The test must stop here if the heading is absent, since adding its length to npos would wrap
    // round and give a false start position.
    ASSERT_NE(options, std::string::npos) << out;
    options += usageEnd.size();

    for (const char *line :
         {"  -a             Add current path to treefile\n", "  -h, --help     show this Help\n",
          "  -rmtree        Remove <dir> recursive\n", "  -V, --version  print Version info\n",
          "  -              Push dir (# times)\n"})
        EXPECT_NE(out.find(line, options), std::string::npos) << line;
    const std::string last = "  =              Show stack\n";
    EXPECT_EQ(out.substr(out.size() - last.size()), last);

    // Every option line: two spaces, the option in 15 columns, the description.
    std::vector<std::string> rows = lines(out.substr(options));
    EXPECT_EQ(rows.size(), 50u);
    for (const auto &row : rows) {
        SCOPED_TRACE(row);
        // Guards the indexing up to row[17]. Column 16 is the last of the option's 15 and must
        // stay blank, so an option has at most 14 characters: "-h, --help" fills columns 2 to 11
        // and its description starts at 17.
        ASSERT_GT(row.size(), 17u);
        EXPECT_EQ(row.compare(0, 2, "  "), 0);
        EXPECT_NE(row[2], ' ');
        EXPECT_EQ(row[16], ' ');
        EXPECT_NE(row[17], ' ');
    }
}

TEST(Texts, VersionReport) {
    std::string out = captureStdout([] { print_version("/some/locale"); });
    // The encoding name is looked up at run time, so the expected text follows the locale the test
    // runs in.
    std::string want = title +
                       "Chdir for Dos and Unix.\n\n"
                       "Interface: ncurses version " NCURSES_VERSION
                       "\n"
                       "Native language support included.\n"
                       "LOCALEDIR=/some/locale\n"
                       "Current locale uses " +
                       std::string(zub::nl_langinfo(CODESET)) +
                       " encoding.\n"
                       "With Unicode support.\n"
                       "\n"
                       "Download the latest executables and sources from:\n" ZUB_HOMEPAGE "\n";
    EXPECT_EQ(out, want);
}

TEST(Texts, LicenceStartsWithTheVersionTitle) {
    std::string out = captureStdout(print_license);
    EXPECT_EQ(out.compare(0, title.size(), title), 0) << out;
    EXPECT_NE(out.find("MIT"), std::string::npos);
    EXPECT_NE(out.find("LICENSE"), std::string::npos);
    EXPECT_NE(out.find("Written by the zub developers.\n"), std::string::npos);
}

}  // namespace
