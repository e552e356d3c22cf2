// The message catalogue: the template must list exactly the messages of the sources, the
// German catalogue must translate all of them without breaking formats, prefixes or screen
// layout, and the program must speak German in a German locale.
#include <gtest/gtest.h>
#include <locale.h>
#include <string.h>

#include <set>

#include "harness.h"

using namespace zubtest;

namespace {

struct PoEntry {
    std::string msgid, msgstr;
    bool fuzzy = false, obsolete = false;
};

std::string unescape(const std::string &s) {
    std::string out;
    for (size_t i = 0; i < s.size(); i++) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        char c = s[++i];
        out += c == 'n' ? '\n' : c == 't' ? '\t' : c;
    }
    return out;
}

// Reads a catalogue or template; the header entry (empty msgid) is left out.
std::vector<PoEntry> read_po(const std::string &path) {
    std::vector<PoEntry> entries;
    std::istringstream in(read_file(path));
    PoEntry cur;
    std::string *field = nullptr;
    bool fuzzyNext = false;
    auto flush = [&] {
        if (!cur.msgid.empty()) entries.push_back(cur);
        cur = PoEntry();
        field = nullptr;
    };
    for (std::string line; std::getline(in, line);) {
        bool obsolete = line.rfind("#~ ", 0) == 0;
        if (obsolete) line.erase(0, 3);
        if (line.rfind("#,", 0) == 0) {
            flush();
            fuzzyNext = line.find("fuzzy") != std::string::npos;
            continue;
        }
        if (line.empty() || line[0] == '#') continue;
        size_t q = line.find('"');
        if (q == std::string::npos || line.back() != '"') continue;
        std::string text = unescape(line.substr(q + 1, line.size() - q - 2));
        std::string key = line.substr(0, q);
        if (key == "msgid ") {
            flush();
            cur.fuzzy = fuzzyNext;
            cur.obsolete = obsolete;
            fuzzyNext = false;
            field = &cur.msgid;
        } else if (key == "msgstr ") {
            field = &cur.msgstr;
        } else if (key.empty() && field) {
            // continuation line
        } else {
            field = nullptr;  // contexts and plurals are not used by this program
            continue;
        }
        *field += text;
    }
    flush();
    return entries;
}

std::set<std::string> msgids(const std::vector<PoEntry> &entries) {
    std::set<std::string> ids;
    for (auto &e : entries)
        if (!e.obsolete) ids.insert(e.msgid);
    return ids;
}

const std::string kPoDir = std::string(ZUB_SOURCE_DIR) + "/po";

// The printf directives of a message, in order.
std::vector<std::string> directives(const std::string &s) {
    std::vector<std::string> found;
    for (size_t i = 0; i < s.size(); i++) {
        if (s[i] != '%') continue;
        size_t j = i + 1;
        while (j < s.size() && strchr("-+ #0123456789.*l", s[j])) j++;
        if (j < s.size()) found.push_back(s.substr(i, j - i + 1));
        i = j;
    }
    return found;
}

std::vector<std::string> split_lines(const std::string &s) {
    std::vector<std::string> lines;
    std::istringstream in(s);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Screen columns of UTF-8 text: one per character.
size_t columns(const std::string &s) {
    size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

// The byte offset of the given column.
size_t offset_of_column(const std::string &s, size_t col) {
    size_t i = 0;
    for (size_t seen = 0; i < s.size(); i++) {
        if (((unsigned char)s[i] & 0xC0) == 0x80) continue;
        if (seen++ == col) return i;
    }
    return i;
}

std::string trailing_space(const std::string &s) {
    size_t end = s.find_last_not_of(" \n");
    return end == std::string::npos ? s : s.substr(end + 1);
}

std::string leading_space(const std::string &s) { return s.substr(0, s.find_first_not_of(" \n")); }

TEST(Catalogue, TemplateListsExactlyTheMessagesOfTheSources) {
    TempDir tmp;
    std::string fresh = tmp / "fresh.pot";
    // Keywords as in po/CMakeLists.txt's pot target.
    RunResult r = run_program(
        {"/bin/sh", "-c",
         "cd \"$1\" && xgettext --from-code=UTF-8 --language=C++ -k_ -kN_ --omit-header "
         "-o \"$2\" $(find src -name '*.cpp' -o -name '*.h' | LC_ALL=C sort)",
         "sh", ZUB_SOURCE_DIR, fresh},
        {{"PATH", "/usr/local/bin:/usr/bin:/bin"}});
    ASSERT_EQ(r.status, 0) << r.err;
    std::set<std::string> want = msgids(read_po(fresh));
    std::set<std::string> have = msgids(read_po(kPoDir + "/zub.pot"));
    ASSERT_FALSE(want.empty());
    for (auto &id : want)
        EXPECT_TRUE(have.count(id)) << "missing from po/zub.pot (run the pot target): " << id;
    for (auto &id : have)
        EXPECT_TRUE(want.count(id)) << "no longer in the sources (run the pot target): " << id;
}

TEST(Catalogue, GermanTranslatesEveryMessageOfTheTemplate) {
    std::map<std::string, PoEntry> de;
    for (auto &e : read_po(kPoDir + "/de.po"))
        if (!e.obsolete) de[e.msgid] = e;
    EXPECT_NE(read_file(kPoDir + "/de.po").find("\"Language: de\\n\""), std::string::npos);
    for (auto &id : msgids(read_po(kPoDir + "/zub.pot"))) {
        auto it = de.find(id);
        if (it == de.end()) {
            ADD_FAILURE() << "not in po/de.po (run the pot target): " << id;
        } else {
            EXPECT_FALSE(it->second.msgstr.empty()) << "untranslated: " << id;
            EXPECT_FALSE(it->second.fuzzy) << "fuzzy: " << id;
        }
    }
}

bool ascii(const std::string &s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

// Texts drawn on the full-screen views besides the help lines. Those views count one column
// per byte and show other bytes as escapes, so their texts must stay in ASCII.
const std::set<std::string> kScreenTexts = {
    "NAVIGATE MODE:",
    "SEARCH MODE with wildcard and subdir support:",
    "ZOOMING:",
    "Press any key.",
    "Screenheight must be > 21 for help",
    "Screenheight must be > 20 for help.",
    "Search: ",
    "/ = search forward,  ? = search backward,  : = help",
    " w=up x=down ?=help  Page %d/%d ",
    "Perfect ",
    "Wild ",
    "match for %d directories.",
    "Please choose one (<Enter> to abort): ",
};

// What msgfmt leaves alone: directives in messages printed with fputs or %s, the prefixes
// that mark the program's messages, the exact ending, and the columns of the key tables.
TEST(Catalogue, GermanKeepsFormatsPrefixesAndColumns) {
    const std::pair<const char *, const char *> prefixes[] = {{"Zub: error: ", "Zub: Fehler: "},
                                                              {"Zub: warning: ", "Zub: Warnung: "},
                                                              {"Zub: ", "Zub: "}};
    for (auto &e : read_po(kPoDir + "/de.po")) {
        if (e.obsolete || e.msgstr.empty()) continue;
        const std::string &en = e.msgid, &de = e.msgstr;
        EXPECT_EQ(directives(en), directives(de)) << en;
        EXPECT_EQ(leading_space(en), leading_space(de)) << en;
        EXPECT_EQ(trailing_space(en), trailing_space(de)) << en;
        for (auto &p : prefixes) {
            if (en.rfind(p.first, 0) != 0) continue;
            EXPECT_EQ(de.rfind(p.second, 0), 0u) << "prefix " << p.second << " in " << de;
            break;
        }
        std::vector<std::string> enLines = split_lines(en), deLines = split_lines(de);
        if (enLines.size() > 1 && enLines[0] == "options:") {
            // The option table: two blanks, the option in a field of 15, the description.
            ASSERT_EQ(enLines.size(), deLines.size()) << de;
            for (size_t i = 1; i < enLines.size(); i++) {
                EXPECT_EQ(deLines[i].substr(0, 17), enLines[i].substr(0, 17)) << deLines[i];
                EXPECT_NE(deLines[i][17], ' ') << deLines[i];
                EXPECT_LE(columns(deLines[i]), 79u) << deLines[i];
            }
            continue;
        }
        for (auto &line : deLines) EXPECT_LE(columns(line), 80u) << line;
        // A key line of the help screens: the description starts in column 18.
        std::string key = en.substr(0, 17);
        bool keyLine = enLines.size() == 1 && en.size() > 18 && en[17] == ' ' && en[18] != ' ' &&
                       (key.back() == ' ' || key.find(" or ") != std::string::npos);
        if (keyLine) {
            size_t at = offset_of_column(de, 18);
            ASSERT_LT(at, de.size()) << de;
            EXPECT_EQ(de[at - 1], ' ') << de;
            EXPECT_NE(de[at], ' ') << de;
        }
        if (keyLine || kScreenTexts.count(en)) {
            EXPECT_TRUE(ascii(de)) << "not ASCII: " << de;
        }
    }
}

class German : public ::testing::Test {
   protected:
    ZubHome h;
    std::string root;

    void SetUp() override {
        // The locale must exist here for the program to be able to set it.
        char *saved = setlocale(LC_ALL, nullptr);
        std::string previous = saved ? saved : "C";
        bool have = setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
        setlocale(LC_ALL, previous.c_str());
        if (!have) GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
        h.env["LC_ALL"] = "de_DE.UTF-8";
        h.env["ZUBLOCALEDIR"] = ZUB_BUILD_LOCALEDIR;
        root = h.dir.path + "/disk";
        make_dirs(root + "/docs");
        write_file(h.file("treedata.zub"), root + "/docs\n");
    }
};

TEST_F(German, NoMatchMessageFollowsTheCatalogueDirectory) {
    RunResult r = h.run({"nothing"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "Zub: Kein Verzeichnis gefunden, das zu nothing passt\n"
              "Zub: Vielleicht muss neu eingelesen werden, oder der Pfad ist gesperrt.\n");
    EXPECT_EQ(h.go(), "\n");

    // A directory without catalogues leaves the program's own texts.
    make_dirs(h.dir / "nolocale");
    h.env["ZUBLOCALEDIR"] = h.dir / "nolocale";
    EXPECT_EQ(h.run({"nothing"}).err,
              "Zub: No directory found matching nothing\n"
              "Zub: Perhaps you need to rescan the disk or path is banned.\n");
}

TEST_F(German, HelpAndVersion) {
    RunResult help = h.run({"-h"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("zub  ", 0), 0u);
    EXPECT_NE(help.out.find(" - Tarnwick\nAufruf: zub [-a[a]] [-A <Pfad>] [-b] [-c]"),
              std::string::npos);
    EXPECT_NE(help.out.find("\nOptionen:\n  -a             Aktuellen Pfad in die Baumdatei"),
              std::string::npos);
    EXPECT_NE(help.out.find("\n  -h, --help     Diese Hilfe anzeigen\n"), std::string::npos);
    EXPECT_EQ(h.run({"--unknown"}).out, help.out);

    RunResult v = h.run({"-V"});
    EXPECT_NE(v.out.find("\nLOCALEDIR=" + std::string(ZUB_BUILD_LOCALEDIR) + "\n"),
              std::string::npos)
        << v.out;
    EXPECT_NE(v.out.find("\nOberfläche: ncurses-Version "), std::string::npos) << v.out;
    EXPECT_NE(v.out.find("\nDie aktuelle Locale verwendet die Zeichenkodierung UTF-8.\n"),
              std::string::npos)
        << v.out;
}

}  // namespace
