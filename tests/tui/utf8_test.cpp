/* Names beyond ASCII on the full-screen views, run for real in tmux in UTF-8 locales: the
 * list chooser, the stack chooser and the browser show accented, German and CJK names as they
 * read and invalid or control bytes as escapes, laid out by screen columns, in English and in
 * German. The go script keeps every byte of the name chosen. */
#include <gtest/gtest.h>
#include <locale.h>

#include <memory>

#include "harness.h"
#include "tmux.h"

namespace {

const char *const done = "ZUB-DONE:";
const std::string cjk = "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e";  // three wide characters

/* Directory names, each with the form the screen shows of it. */
struct Name {
    std::string bytes, shown;
};
const Name names[] = {
    {"M\xc3\xbcsik", "M\xc3\xbcsik"},
    {"Stra\xc3\x9f"
     "e",
     "Stra\xc3\x9f"
     "e"},
    {"caf\xc3\xa9", "caf\xc3\xa9"},
    {cjk, cjk},
    {"bad\x80x", "bad\\200x"},
    {"esc\033[1m", "esc\\033[1m"},
};

bool haveLocale(const char *name) {
    std::string saved = setlocale(LC_ALL, nullptr);
    bool ok = setlocale(LC_ALL, name) != nullptr;
    setlocale(LC_ALL, saved.c_str());
    return ok;
}

using zubtest::goScript;

/* A home with one directory per name, each holding src, all listed in the tree file; start()
 * runs zub there in tmux with the locale given to both. */
struct Session {
    zubtest::ZubHome home;
    std::unique_ptr<zubtest::Tmux> tmux;
    std::string locale;
    explicit Session(const std::string &loc) : locale(loc) {
        std::string list = home.home + "\n";
        for (const Name &n : names) {
            zubtest::make_dirs(dir(n) + "/src");
            list += dir(n) + "\n" + dir(n) + "/src\n";
        }
        zubtest::write_file(home.file("treedata.zub"), list);
        home.env["LC_ALL"] = locale;
        home.env["ZUBLOCALEDIR"] = ZUB_BUILD_LOCALEDIR;
    }
    void start(const std::string &args, int width = 80, int height = 24,
               const std::string &cwd = "") {
        tmux.reset(
            new zubtest::Tmux(zubtest::zubCommand(home, home.home + cwd, "xterm", args, done),
                              width, height, locale));
    }
    std::string dir(const Name &n) const { return home.home + "/" + n.bytes; }
    /* The rows of the screen, trailing blanks removed. */
    std::vector<std::string> rows() {
        std::vector<std::string> out;
        std::string s = tmux->screen();
        for (size_t pos = 0, nl; (nl = s.find('\n', pos)) != std::string::npos; pos = nl + 1) {
            std::string line = s.substr(pos, nl - pos);
            line.erase(line.find_last_not_of(' ') + 1);
            out.push_back(line);
        }
        return out;
    }
    bool hasRow(const std::string &row) {
        for (const std::string &r : rows())
            if (r == row) return true;
        return false;
    }
    /* The label of the row that shows text after its label, or "" when none does. */
    std::string labelOf(const std::string &text) {
        for (const std::string &r : rows())
            if (r.size() > 2 && r.substr(2) == text) return r.substr(0, 1);
        return "";
    }
    /* The run has ended with status (0: a choice was made, 1: left without one). */
    ::testing::AssertionResult ended(int status = 0) {
        return tmux->waitFor(std::string(done) + std::to_string(status));
    }
};

/* Screen columns of the first bytes of a row as tmux shows it. */
int columnsOf(const std::string &text) {
    std::string saved = setlocale(LC_CTYPE, nullptr);
    setlocale(LC_CTYPE, "en_US.UTF-8");
    int n = (int)mbstowcs(nullptr, text.c_str(), 0);
    int columns = 0;
    std::vector<wchar_t> wide(n + 1);
    mbstowcs(wide.data(), text.c_str(), n + 1);
    for (int i = 0; i < n; i++) columns += wcwidth(wide[i]);
    setlocale(LC_CTYPE, saved.c_str());
    return columns;
}

TEST(Utf8Screens, ChooserShowsNamesAsTheyReadInGerman) {
    if (!haveLocale("de_DE.UTF-8")) GTEST_SKIP() << "no de_DE.UTF-8 locale";
    Session r("de_DE.UTF-8");
    r.start("src");
    ASSERT_TRUE(r.tmux->waitFor("Bitte Auswahl eingeben (<Enter> zum Abbrechen):"));
    for (const Name &n : names)
        EXPECT_NE(r.labelOf(r.home.home + "/" + n.shown + "/src"), "") << n.shown << "\n"
                                                                       << r.tmux->screen();
    EXPECT_TRUE(r.hasRow("Genaue Treffer in 6 Verzeichnissen.")) << r.tmux->screen();
    // The page indicator is right-aligned in screen columns.
    std::string indicator = " w=hoch x=runter ?=Hilfe  Seite 1/1";
    EXPECT_TRUE(r.hasRow(std::string(80 - indicator.size() - 1, ' ') + indicator))
        << r.tmux->screen();
    // Choosing the CJK name writes its bytes unchanged.
    std::string label = r.labelOf(r.home.home + "/" + cjk + "/src");
    ASSERT_NE(label, "");
    r.tmux->text(label);
    ASSERT_TRUE(r.ended());
    EXPECT_EQ(r.home.go(), goScript(r.home.home + "/" + cjk + "/src"));
}

TEST(Utf8Screens, ChooserCutsAndScrollsByColumns) {
    if (!haveLocale("en_US.UTF-8")) GTEST_SKIP() << "no en_US.UTF-8 locale";
    Session r("en_US.UTF-8");
    std::string home = r.home.home;
    // The label, the home, 7 columns of room and the empty last column.
    r.start("src", 2 + (int)home.size() + 7 + 1);
    ASSERT_TRUE(r.tmux->waitFor(" 1/1")) << r.tmux->screen();
    // A cut falls between whole characters and escapes.
    for (const std::string &shown : {"/" + cjk, std::string("/bad"), std::string("/esc"),
                                     std::string("/M\xc3\xbcsik/"), std::string("/caf\xc3\xa9/s")})
        EXPECT_NE(r.labelOf(home + shown), "") << shown << "\n" << r.tmux->screen();
    // Scrolled sideways into the first wide character: a blank stands for its half, and
    // what follows keeps its columns.
    r.tmux->text(std::string(home.size() + 2, '.'));
    std::string rest = " \xe6\x9c\xac\xe8\xaa\x9e/src";
    ASSERT_TRUE(r.tmux->waitFor(rest)) << r.tmux->screen();
    EXPECT_NE(r.labelOf(rest), "") << r.tmux->screen();
    EXPECT_NE(r.labelOf("ad\\200x/src"), "") << r.tmux->screen();
    r.tmux->keys("Escape");
    ASSERT_TRUE(r.ended(1));
}

TEST(Utf8Screens, StackChooserMarksTheCurrentEntry) {
    if (!haveLocale("de_DE.UTF-8")) GTEST_SKIP() << "no de_DE.UTF-8 locale";
    Session r("de_DE.UTF-8");
    // A full ring of three whose newest path is in slot 2: slots 0, 1, 2 from the top.
    zubtest::write_file(
        r.home.file("stack.zub"),
        "2 1\n" + r.dir(names[3]) + "\n" + r.dir(names[4]) + "\n" + r.dir(names[0]) + "\n");
    r.start("=");
    ASSERT_TRUE(r.tmux->waitFor("c " + r.home.home + "/M\xc3\xbcsik")) << r.tmux->screen();
    EXPECT_EQ(r.tmux->row(18), "a " + r.home.home + "/" + cjk);
    EXPECT_EQ(r.tmux->row(19), "b " + r.home.home + "/bad\\200x *");
    EXPECT_EQ(r.tmux->row(20), "c " + r.home.home + "/M\xc3\xbcsik");
    r.tmux->keys("b");
    ASSERT_TRUE(r.ended());
    EXPECT_EQ(r.home.go(), goScript(r.dir(names[4])));
}

TEST(Utf8Screens, BrowserAlignsTheTreeByColumns) {
    if (!haveLocale("de_DE.UTF-8")) GTEST_SKIP() << "no de_DE.UTF-8 locale";
    Session r("de_DE.UTF-8");
    r.start("-g", 80, 24, "/" + cjk);
    ASSERT_TRUE(r.tmux->waitFor("= nach unten suchen")) << r.tmux->screen();
    EXPECT_EQ(r.tmux->row(22), r.home.home + "/" + cjk);
    // Each name's cell begins in one column, the cursor's in brackets, and the child of
    // each follows the name's own width.
    int column = -1;
    for (const Name &n : names) {
        std::string cell = n.bytes == cjk ? "<" + cjk + ">" : " " + n.shown + " ";
        int found = 0;
        for (const std::string &row : r.rows()) {
            size_t at = row.find(cell);
            if (at == std::string::npos || row.find("src", at) == std::string::npos) continue;
            found++;
            int c = columnsOf(row.substr(0, at));
            if (column < 0) column = c;
            EXPECT_EQ(c, column) << n.shown << "\n" << r.tmux->screen();
            EXPECT_EQ(row.substr(at + cell.size()), "--- src") << n.shown;
        }
        EXPECT_EQ(found, 1) << n.shown << "\n" << r.tmux->screen();
    }
    r.tmux->keys("Enter");
    ASSERT_TRUE(r.ended());
    EXPECT_EQ(r.home.go(), goScript(r.dir(names[3])));
}

/* Backspace in the chooser's filter and in the browser's search field takes back the whole
 * last character, not its last byte. */
TEST(Utf8Screens, BackspaceTakesBackAWholeCharacter) {
    if (!haveLocale("en_US.UTF-8")) GTEST_SKIP() << "no en_US.UTF-8 locale";
    const std::string e = "\xc3\xa9";
    {
        Session r("en_US.UTF-8");
        r.start("src");
        ASSERT_TRUE(r.tmux->waitFor("Please choose one")) << r.tmux->screen();
        r.tmux->text("/" + e);
        ASSERT_TRUE(r.tmux->waitFor("Perfect match for 1 directories.")) << r.tmux->screen();
        EXPECT_EQ(r.tmux->row(23), "Filter: " + e);
        r.tmux->keys("BSpace");
        ASSERT_TRUE(r.tmux->waitFor("Perfect match for 6 directories.")) << r.tmux->screen();
        EXPECT_EQ(r.tmux->row(23), "Filter:");
        r.tmux->keys("Escape");
        r.tmux->keys("Escape");
        ASSERT_TRUE(r.ended(1)) << r.tmux->screen();
    }
    {
        Session r("en_US.UTF-8");
        r.start("-g");
        ASSERT_TRUE(r.tmux->waitFor("= search forward")) << r.tmux->screen();
        r.tmux->text("/caf" + e);
        ASSERT_TRUE(r.tmux->waitFor("Search: /caf" + e)) << r.tmux->screen();
        r.tmux->keys("BSpace");
        r.tmux->text("e");
        ASSERT_TRUE(r.tmux->waitFor("Search: /cafe\n")) << r.tmux->screen();
        r.tmux->keys("C-c");
        r.tmux->keys("q");
        ASSERT_TRUE(r.ended(1)) << r.tmux->screen();
    }
}

}  // namespace
