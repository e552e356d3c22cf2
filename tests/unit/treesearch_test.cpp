// Tree search: line reading, perfect and wild matching with bans, filters and duplicates.
#include "data/treesearch.h"

#include <gtest/gtest.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <wchar.h>
#include <wctype.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "base/match.h"
#include "base/wfixpath.h"
#include "ctypelocale.h"
#include "data/treereader.h"
#include "harness.h"
#include "namesets.h"
#include "records/Text.h"
#include "records/nameset.h"

namespace {

using zubtest::contents;
using zubtest::setOf;

using Strings = std::vector<std::string>;

// The full report for one overlong line. Tests count its copies and also compare the length of the
// error output, so an unexpected extra message fails them too.
const std::string kTooLong =
    "Zub: error: line too long in zub_getline() ( > 1023). Fix: increase DD_MAXPATH.\n";

// Moves on by one character after each hit, so overlapping occurrences count as well.
int countOf(const std::string &text, const std::string &what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}

// The matches in list order, so comparing results checks the order in which paths were found and
// not only which ones.
struct SearchResult {
    Strings perfect, wild;
    std::string err;
};

// The constructor takes the members in order, which lets a row be written as a brace list such as
// {"src", 1, 0, {"/x"}}. By default case is ignored and perfect matching is on. relative is not a
// constructor argument and is set afterwards.
struct Search {
    std::string fragment;
    int icase, wildonly;
    Strings bans, filters;
    int relative = 0;
    Search(std::string f, int i = 1, int w = 0, Strings b = {}, Strings fl = {})
        : fragment(std::move(f)),
          icase(i),
          wildonly(w),
          bans(std::move(b)),
          filters(std::move(fl)) {}
};

/* sizes (NULL: the defaults, through scanfile) make the file's ranges, blocks and bulk
 * take-in small enough for small files. */
SearchResult runSearch(const std::string &treefile, const Search &s, Strings perfectBefore = {},
                       Strings wildBefore = {}, const TreeSearchSizes *sizes = nullptr) {
    // The sets are made here and freed at the end of the function. perfect and wild begin with
    // what earlier files are supposed to have found.
    nameset *perfect = setOf(perfectBefore), *wild = setOf(wildBefore);
    nameset *bans = setOf(s.bans), *filters = setOf(s.filters);
    testing::internal::CaptureStderr();
    if (!sizes) {
        scanfile(s.fragment.c_str(), treefile.c_str(), s.icase, perfect, wild, bans, filters,
                 s.relative, s.wildonly);
    } else {
        // The members are filled by position, so this list must follow the order of the struct.
        // The two duplicate indexes are created without mention of the entries already in perfect
        // and wild, which the search still has to refuse as duplicates. The fragment is borrowed
        // from s, which outlives the search.
        TreeSearch search = {
            s.fragment.c_str(), s.icase,       s.wildonly, perfect, wild, bans, filters,
            dupIndexNew(),      dupIndexNew(), 0,          *sizes};
        searchTreeFile(&search, treefile.c_str(), s.relative);
        freeDupIndex(search.perfectIndex);
        freeDupIndex(search.wildIndex);
    }
    // The matches are copied into strings before the sets that hold them are freed on the next
    // line.
    SearchResult r{contents(perfect), contents(wild), testing::internal::GetCapturedStderr()};
    for (nameset *set : {perfect, wild, bans, filters}) freeNameset(set, 1);
    return r;
}

struct SearchCase {
    const char *what;
    std::string content;
    Search search;
    Strings perfect, wild;
};

// One file and one search per row, with the expected lists written by hand. These rows pin down
// the rules themselves; the random tests further down compare against searchRef, which could share
// a misunderstanding with the search.
TEST(Scanfile, MatchesAsTheSearchRulesSay) {
    // Two rows traced: "data/src" asks for the name src and for data/src somewhere in the line, so
    // /home/olddata/src matches and /home/data/lib/src does not. "c:/proj" asks for c: at the
    // start and proj later, so c:/work/proj matches, d:/proj does not, and c:/projx would only be
    // a wild match, which the perfect ones keep out.
    const SearchCase cases[] = {
        // Wild matches are only gathered while no perfect match exists.
        {"perfect first", "c:/a/src\nc:/b/src2\nc:/src/x\n", {"src"}, {"c:/a/src"}, {}},
        {"wild first", "c:/b/src2\nc:/a/src\n", {"src"}, {"c:/a/src"}, {"c:/b/src2"}},
        // Letter case.
        {"case kept", "/x/Src\n/x/SRC2\n", {"src", 0}, {}, {}},
        {"case ignored", "/x/SRC2\n/x/Src\n", {"src", 1}, {"/x/Src"}, {"/x/SRC2"}},
        {"case ignored in path", "/Data/Src\n", {"data/src"}, {"/Data/Src"}, {}},
        // The path part of the fragment is a substring of the whole line.
        {"path substring",
         "/home/data/src\n/home/olddata/src\n/home/data/lib/src\n",
         {"data/src"},
         {"/home/data/src", "/home/olddata/src"},
         {}},
        {"path and name", "/a/src/lib\n/a/src/libx\n/b/lib\n", {"src/lib"}, {"/a/src/lib"}, {}},
        {"path wild", "/a/src/libx\n/b/lib2\n", {"src/lib"}, {}, {"/a/src/libx"}},
        {"name inside", "/a/mysrc\n/a/src.d\n", {"src"}, {}, {"/a/src.d"}},
        // Wildcards turn perfect matching off.
        {"wild fragment", "/x/src\n/x/sec/y\n/x/sac\n", {"s?c"}, {}, {"/x/src", "/x/sac"}},
        {"wild star", "/x/src\n/y/SxC9\n/z/a\n", {"s?c*"}, {}, {"/x/src", "/y/SxC9"}},
        {"wild set", "/x/src\n/x/sbc\n", {"s[r]c"}, {}, {"/x/src"}},
        {"escaped star", "/x/a*b\n/x/axb\n", {"a\\*b"}, {"/x/a*b"}, {}},
        {"wild only", "/a/src\n/a/src2\n", {"src", 1, 1}, {}, {"/a/src", "/a/src2"}},
        // The drive form of the path pattern.
        {"drive",
         "c:/work/proj\nd:/proj\nC:/proj\nc:/projx\n",
         {"c:/proj"},
         {"c:/work/proj", "C:/proj"},
         {}},
        {"drive case kept", "c:/work/proj\nC:/proj\n", {"c:/proj", 0}, {"c:/work/proj"}, {}},
        {"drive root", "c:/src\nc:/\nd:/\nc:\n", {"c:/"}, {"c:/"}, {"c:/src"}},
        // One trailing slash goes, but not a root slash.
        {"trailing slash", "/x/src/\n/x/src2//\n", {"src"}, {"/x/src"}, {}},
        {"roots", "/\nc:/\n/x/\n", {"/"}, {"/", "c:/"}, {}},
        // Duplicates differing in case give the first.
        {"duplicates", "/x/Src\n/x/src\n/X/SRC/\n", {"src"}, {"/x/Src"}, {}},
        {"wild duplicates", "/x/Src2\n/x/src2\n", {"src"}, {}, {"/x/Src2"}},
        // Bans cover the directory and what is below it, case ignored.
        {"ban", "/x\n/x/src\n/X/lib\n/xy\n/xy/src\n", {"*", 1, 0, {"/x"}}, {}, {"/xy", "/xy/src"}},
        {"ban perfect", "/x/src\n/y/src\n", {"src", 1, 0, {"/X"}}, {"/y/src"}, {}},
        {"ban wildcard", "/a/b/src\n/c/src\n", {"src", 1, 0, {"/a*"}}, {"/c/src"}, {}},
        // Filters: one must match when there are any.
        {"filter",
         "/a/Proj/src\n/b/src\n/PROJECT/src2\n",
         {"src", 1, 0, {}, {"*proj*"}},
         {"/a/Proj/src"},
         {}},
        {"filter wild",
         "/b/src2\n/PROJECT/src2\n",
         {"src", 1, 0, {}, {"*proj*"}},
         {},
         {"/PROJECT/src2"}},
        // Lines that hold nothing.
        {"empty lines", "\n\n/x/src\n\n", {"src"}, {"/x/src"}, {}},
        {"no newline at end", "/a/b\n/x/src", {"src"}, {"/x/src"}, {}},
        {"crlf", "/a/src2\r\n/x/src\r\n", {"src"}, {"/x/src"}, {"/a/src2"}},
        {"spaces", "/My Documents/my src\n/a/my src x\n", {"my src"}, {"/My Documents/my src"}, {}},
    };
    zubtest::TempDir dir;
    for (const auto &c : cases) {
        std::string file = dir / "treedata.zub";
        zubtest::write_file(file, c.content);
        SearchResult r = runSearch(file, c.search);
        EXPECT_EQ(r.perfect, c.perfect) << c.what;
        EXPECT_EQ(r.wild, c.wild) << c.what;
        // No row has an overlong line or an unreadable file, so any report is an error.
        EXPECT_EQ(r.err, "") << c.what;
    }
}

// /a/src2 comes before /b/src in the file and would be kept as a wild match in a first search.
// Here the perfect list is not empty from the start, so it is dropped.
TEST(Scanfile, WildIsDroppedWhenEarlierFilesGavePerfectMatches) {
    zubtest::TempDir dir;
    zubtest::write_file(dir / "t.zub", "/a/src2\n/b/src\n");
    SearchResult r = runSearch(dir / "t.zub", {"src"}, {"/old/SRC"});
    EXPECT_EQ(r.perfect, (Strings{"/old/SRC", "/b/src"}));
    EXPECT_EQ(r.wild, Strings{});
    // /b/src equals the earlier /B/SRC but for case, so nothing is added and the earlier spelling
    // stays.
    r = runSearch(dir / "t.zub", {"src"}, {"/B/SRC"});
    EXPECT_EQ(r.perfect, Strings{"/B/SRC"});
}

TEST(Scanfile, RelativeTreeFilesArePrefixedWithTheirDirectory) {
    zubtest::TempDir dir;
    zubtest::make_dirs(dir / "proj");
    std::string file = dir / "proj/rtdata.zub";
    // The lines are relative to the directory of the tree file: an empty one for that directory
    // itself, and one with a trailing slash that must go before the prefixed path is stored.
    zubtest::write_file(file, "\nsrc\nsrc/lib\nlib/src/\n");
    Search s{"src"};
    s.relative = 1;
    SearchResult r = runSearch(file, s);
    // src/lib is not listed, because only the last name is compared with the fragment and here
    // that is lib.
    EXPECT_EQ(r.perfect, (Strings{dir / "proj/src", dir / "proj/lib/src"}));
    // The scanned directory itself, an empty line, is never a match.
    s.fragment = "*";
    r = runSearch(file, s);
    EXPECT_EQ(r.wild, (Strings{dir / "proj/src", dir / "proj/src/lib", dir / "proj/lib/src"}));
}

TEST(Scanfile, RelativePathTooLongIsReportedAndSkipped) {
    zubtest::TempDir dir;
    std::string file = dir / "rtdata.zub";
    // The line itself stays within the limit and is read whole; only the prefix makes it too long.
    // With a directory of 20 characters the line has 1004, and with the joining slash the path has
    // 20 + 1 + 1004 = 1025, whatever the length of the directory.
    std::string longLine = std::string(1020 - dir.path.size(), 'a') + "/src";
    zubtest::write_file(file, longLine + "\nb/src\n");
    Search s{"src"};
    s.relative = 1;
    SearchResult r = runSearch(file, s);
    // The next line is still searched after the skipped one.
    EXPECT_EQ(r.perfect, Strings{dir / "b/src"});
    // The report gives the whole path, uncut, though it is longer than the limit.
    EXPECT_EQ(r.err,
              "Zub: error: path too long (> 1023), skipped: " + dir.path + "/" + longLine + "\n");
}

TEST(Scanfile, UnreadableFilesAreReportedOrHarmless) {
    zubtest::TempDir dir;
    // A file that cannot be opened leaves the matches of earlier files as they were.
    SearchResult r = runSearch(dir / "missing.zub", {"src"}, {"/kept"});
    EXPECT_EQ(r.err, "Zub: error: Permission denied to open file " + dir / "missing.zub" + "\n");
    EXPECT_EQ(r.perfect, Strings{"/kept"});
    // A directory or a file of NUL bytes holds no lines.
    r = runSearch(dir.path, {"*"});
    EXPECT_EQ(r.wild, Strings{});
    zubtest::write_file(dir / "nul.zub", std::string(3000, '\0'));
    r = runSearch(dir / "nul.zub", {"*"});
    EXPECT_EQ(r.wild, Strings{});
    // NUL bytes count towards the line length: 3000 of them reach 1023 twice and leave 954. That
    // makes two reports, but the text of each piece ends at its first byte, so there is nothing to
    // match.
    EXPECT_EQ(r.err, kTooLong + kTooLong);
}

TEST(Scanfile, OverlongFragmentFindsNothingAndDoesNotOverrun) {
    zubtest::TempDir dir;
    // 1022 characters in all, the longest line that is read without a report.
    std::string line = "/" + std::string(1021, 'a');
    zubtest::write_file(dir / "t.zub", line + "\n");
    SearchResult r = runSearch(dir / "t.zub", {std::string(1021, 'a')});
    EXPECT_EQ(r.perfect, Strings{line});
    // A fragment longer than any line must find nothing. The search after this one repeats it with
    // a drive prefix, because that form builds its path pattern in another way.
    r = runSearch(dir / "t.zub", {std::string(3000, 'a')});
    EXPECT_EQ(r.perfect, Strings{});
    r = runSearch(dir / "t.zub", {"c:" + std::string(3000, 'a')});
    EXPECT_EQ(r.perfect, Strings{});
}

/* ---- line reading ---- */

struct ReadResult {
    Strings lines;
    std::string err;
};

// Reads a tree file into a fresh set without searching, so the line rules can be tested apart from
// matching.
ReadResult readTree(const std::string &file, int quiet = 0) {
    nameset *set = namesetNew();
    testing::internal::CaptureStderr();
    read_treefile(file.c_str(), set, quiet);
    ReadResult r{contents(set), testing::internal::GetCapturedStderr()};
    freeNameset(set, 1);
    return r;
}

TEST(ReadTreefile, LineRules) {
    // A line is split and reported as soon as it holds 1023 characters, even if its end follows at
    // once. So 1022 characters pass silently, 1023 give one report and no extra line, and 1024
    // give a report and a second line with the remaining character.
    const std::string x1022(1022, 'x'), x1023(1023, 'x');
    // CR is dropped before counting, which is why 1022 characters with two CRs in between and
    // after still pass. The NUL row gives its length, 8, because a string made from the literal
    // alone would stop at the NUL.
    const struct {
        const char *what;
        std::string content;
        Strings lines;
        int tooLong;
    } cases[] = {
        {"plain", "/a\n/b/c\n", {"/a", "/b/c"}, 0},
        {"normalised", "C:/Users/me/\n/a//b/./c/\n", {"c:/Users/me", "/a/b/c"}, 0},
        {"backslash is a name character", "/a\\b//src\\\n", {"/a\\b/src\\"}, 0},
        {"empty lines", "\n\n/a\n\n\n/b\n\n", {"/a", "/b"}, 0},
        {"no final newline", "/a\n/b", {"/a", "/b"}, 0},
        {"cr anywhere", "/a\r\n/b\rc\r\n\r\n\r", {"/a", "/bc"}, 0},
        {"1022 characters", x1022 + "\n/b\n", {x1022, "/b"}, 0},
        {"1022 and a cr", x1022.substr(0, 500) + "\r" + x1022.substr(500) + "\r\n", {x1022}, 0},
        {"1023 characters", x1023 + "\n/b\n", {x1023, "/b"}, 1},
        {"1023 at the end", x1023, {x1023}, 1},
        {"1024 characters", x1023 + "y\n", {x1023, "y"}, 1},
        {"two splits", x1023 + x1023 + "yz\n", {x1023, x1023, "yz"}, 2},
        {"nul ends the text", std::string("/a\0b\n/c\n", 8), {"/a", "/c"}, 0},
    };
    zubtest::TempDir dir;
    for (const auto &c : cases) {
        zubtest::write_file(dir / "t.zub", c.content);
        ReadResult r = readTree(dir / "t.zub");
        EXPECT_EQ(r.lines, c.lines) << c.what;
        EXPECT_EQ(countOf(r.err, kTooLong), c.tooLong) << c.what;
        // With the count above, an equal total length means that nothing but these reports was
        // written.
        EXPECT_EQ(r.err.size(), kTooLong.size() * c.tooLong) << c.what;
    }
}

TEST(ReadTreefile, UnopenableFileIsReportedUnlessQuiet) {
    zubtest::TempDir dir;
    EXPECT_EQ(readTree(dir / "none.zub").err,
              "Zub: error: Permission denied to open file " + dir / "none.zub" + "\n");
    EXPECT_EQ(readTree(dir / "none.zub", 1).err, "");
    // A directory yields no lines.
    EXPECT_EQ(readTree(dir.path).lines, Strings{});
}

/* The rules applied one byte at a time, as the reference for long files with lines that
 * cross the reader's block boundaries. */
Strings referenceLines(const std::string &content, int *tooLong) {
    Strings out;
    std::string line;
    // Ends the current line: the text stops at the first NUL, and a line with no text is not
    // stored. The buffer is cleared in either case, so whatever followed the NUL is lost.
    auto finish = [&] {
        std::string text = line.substr(0, line.find('\0'));
        if (!text.empty()) out.push_back(text);
        line.clear();
    };
    for (char c : content) {
        if (c == '\n') {
            finish();
            continue;
        }
        if (c == '\r') continue;
        line += c;
        // The size includes NULs and what follows them, but no CRs, which were skipped above. If a
        // newline comes right after the split, it ends an empty line and adds nothing.
        if (line.size() == 1023) {
            ++*tooLong;
            finish();
        }
    }
    // Takes in a last line without a newline; after a final newline this does nothing.
    finish();
    return out;
}

// Makes lines until size is reached, so the result can run over by part of a line. The generator
// is passed by reference and moves on, so each round gets other content from the same seed.
std::string randomContent(std::mt19937 &rng, size_t size) {
    std::string s;
    std::uniform_int_distribution<int> kind(0, 99);
    while (s.size() < size) {
        int k = kind(rng);
        // Four lines in five are short, 15 in a hundred have 1000 to 1029 characters and so lie on
        // both sides of the limit, and the rest run from 1020 to 2219 and are split once or twice.
        size_t len = k < 80 ? rng() % 80 : k < 95 ? 1000 + rng() % 30 : 1020 + rng() % 1200;
        std::string line = "/";
        for (size_t i = 1; i < len; i++) line += "abcs/"[rng() % 5];
        if (k % 7 == 0) line.insert(rng() % (line.size() + 1), "\r");
        if (k % 11 == 0) line += "\r";
        // About one line in a hundred gets a NUL. As 42 is also a multiple of 7, such a line holds
        // a CR too.
        if (k == 42) line.insert(rng() % (line.size() + 1), std::string(1, '\0'));
        s += line + "\n";
    }
    return s;
}

TEST(ReadTreefile, LongFilesReadAsOneByteAtATime) {
    std::mt19937 rng(7);
    zubtest::TempDir dir;
    for (int round = 0; round < 4; round++) {
        std::string content = randomContent(rng, 700 * 1024);
        // Shift the block boundaries across a long line and a CR LF ending.
        content.insert(262144 - 600 - round * 7, std::string(1500, 'q') + "\r\n/abc\r");
        // Goes in after the first insertion, so the position is that of the final text. In round 0
        // the CR is byte 524287 and the LF byte 524288, on either side of a multiple of 262144;
        // each later round moves the pair one byte back.
        content.insert(2 * 262144 - 1 - round, "\r\n");
        // Odd rounds end without a newline.
        if (round % 2) content += "/last";
        int tooLong = 0;
        Strings expected = referenceLines(content, &tooLong);
        // referenceLines only splits, while the reader also normalises paths, so the expected
        // lines go through the same path function. A line has at most 1023 characters, so growing
        // the buffer to 1024 leaves at least one zero byte at its end.
        for (auto &line : expected) {
            std::vector<char> buf(line.begin(), line.end());
            buf.resize(1024);
            zub_fixpath_names(buf.data(), 1024);
            line = buf.data();
        }
        zubtest::write_file(dir / "t.zub", content);
        ReadResult r = readTree(dir / "t.zub");
        EXPECT_EQ(r.lines, expected) << "round " << round;
        EXPECT_EQ(countOf(r.err, kTooLong), tooLong) << "round " << round;
    }
}

/* ---- the search against the plain algorithm ---- */

bool bannedRef(const std::string &path, const Strings &bans) {
    // A ban covers the directory itself through the first pattern and what lies below through the
    // second. With the ban /x, /x/src is refused but /xy is not, since the added pattern begins
    // with /x/. Case is ignored whatever the search asks for.
    for (const auto &b : bans)
        if (dd_match(path.c_str(), b.c_str(), 1) || dd_match(path.c_str(), (b + "/*").c_str(), 1))
            return true;
    return false;
}

/* In a multibyte locale, the characters of text lower-cased one by one (ASCII letters as
 * A-Z to a-z); a byte that begins no character stands for itself. */
std::vector<uint32_t> foldedChars(const std::string &text) {
    // Two texts are duplicates when these lists are equal, so each byte of the input must leave a
    // trace in them.
    std::vector<uint32_t> out;
    mbstate_t state{};
    for (size_t i = 0; i < text.size();) {
        unsigned char b = (unsigned char)text[i];
        wchar_t wc;
        // ASCII is handled without the locale and always takes one byte. A NUL also goes that way,
        // so mbrtowc cannot return 0 here and the loop moves forward each time.
        size_t n = b < 0x80 ? 1 : mbrtowc(&wc, text.data() + i, text.size() - i, &state);
        if (b < 0x80) {
            out.push_back(b >= 'A' && b <= 'Z' ? b + 32 : b);
        } else if (n == (size_t)-1 || n == (size_t)-2) {
            // The high bit keeps a stray byte apart from the character with the same number: byte
            // 0x80 becomes 0x80000080 and equals only another stray 0x80.
            out.push_back(0x80000000u | b);
            // The conversion state is not usable after a failed or unfinished character, so it
            // starts afresh at the next byte.
            state = mbstate_t{};
            n = 1;
        } else {
            out.push_back((uint32_t)towlower((wint_t)wc));
        }
        i += n;
    }
    return out;
}

// Compares with every entry of the list, the slow way. The current locale decides how: by
// characters where they may take several bytes, otherwise by strcasecmp.
bool doubleRef(const std::string &path, const Strings &list) {
    for (const auto &e : list)
        if (MB_CUR_MAX > 1 ? foldedChars(e) == foldedChars(path)
                           : strcasecmp(e.c_str(), path.c_str()) == 0)
            return true;
    return false;
}

// True means the path is to be left out. Without filters no path is; with several, one that
// matches is enough to keep it.
bool filteredRef(const std::string &path, const Strings &filters) {
    if (filters.empty()) return false;
    for (const auto &f : filters)
        if (dd_match(path.c_str(), f.c_str(), 1)) return false;
    return true;
}

// The search rules in their plainest form: one line after another, every pattern tried, no index
// and no threads. Entries already in perfect and wild count, both as duplicates and, for perfect,
// as a reason to keep wild matches out.
void searchRef(const Strings &lines, const Search &s, Strings &perfect, Strings &wild) {
    const std::string &frag = s.fragment;
    // Only the part after the last slash is compared with the name of a directory: "src/lib" gives
    // lib, and a fragment ending in a slash gives an empty name.
    size_t slash = frag.rfind('/');
    std::string last = slash == std::string::npos ? frag : frag.substr(slash + 1);
    std::string pathPat;
    // The drive form ties the pattern to the start of the line and leaves out the third character:
    // "c:/proj" gives c:*proj, and "c:/" gives c:* alone.
    if (frag.size() > 1 && dd_match(frag.c_str(), "[a-z]:*", 1))
        pathPat = frag.substr(0, 2) + "*" + (frag.size() > 3 ? frag.substr(3) : "");
    else
        pathPat = "*" + frag;
    bool perfectOn = false;
    std::string wildPat = last;
    // Without wildcards in the last part, "src" is tried as src for perfect matches and as src*
    // for wild ones, and the path pattern becomes *src*. With wildcards, "s?c" is used as it
    // stands, perfect matching stays off, and the path must end in the pattern.
    if (!dd_iswild(last.c_str())) {
        perfectOn = !s.wildonly;
        wildPat = last + "*";
        pathPat += "*";
    }
    for (std::string line : lines) {
        // One slash goes, but / and c:/ stay whole. /x/src2// becomes /x/src2/, whose name is
        // empty, so it does not match src.
        if (line.size() > 1 && line.back() == '/' && line[line.size() - 2] != ':') line.pop_back();
        if (line.empty()) continue;
        size_t cut = line.rfind('/');
        std::string name = cut == std::string::npos ? line : line.substr(cut + 1);
        bool inPath = dd_match(line.c_str(), pathPat.c_str(), s.icase);
        // Duplicates are looked for only in the list the path would join, so a path may stand in
        // wild and a case variant in perfect.
        auto offer = [&](Strings &list) {
            if (!bannedRef(line, s.bans) && !doubleRef(line, list) && !filteredRef(line, s.filters))
                list.push_back(line);
        };
        // A line that matches perfectly is finished here even if a ban, a filter or a duplicate
        // keeps it out; it is not tried again as a wild match.
        if (perfectOn && dd_match(name.c_str(), last.c_str(), s.icase) && inPath) {
            offer(perfect);
            continue;
        }
        // Wild matches found before the first perfect one stay in the list; those after it are not
        // taken. The result therefore depends on the order of the lines.
        if (dd_match(name.c_str(), wildPat.c_str(), s.icase) && inPath && perfect.empty())
            offer(wild);
    }
}

/* Each search of content, written to file, finds what searchRef finds in its lines. */
template <size_t N>
void expectAsReference(const std::string &file, const std::string &content,
                       const Search (&searches)[N], const TreeSearchSizes *sizes = nullptr) {
    // The lines are split once and serve all searches. Each search starts with empty lists, and
    // sizes is handed on to runSearch, so the same expectations hold for a search in ranges.
    int tooLong = 0;
    Strings lines = referenceLines(content, &tooLong);
    zubtest::write_file(file, content);
    for (const auto &s : searches) {
        Strings perfect, wild;
        searchRef(lines, s, perfect, wild);
        SearchResult r = runSearch(file, s, {}, {}, sizes);
        EXPECT_EQ(r.perfect, perfect) << "fragment " << s.fragment;
        EXPECT_EQ(r.wild, wild) << "fragment " << s.fragment;
    }
}

TEST(Scanfile, SameResultsAsThePlainAlgorithm) {
    // A fixed seed gives the same content on each run, so a failure can be repeated.
    std::mt19937 rng(11);
    const char *parts[] = {"src", "Src", "SRC", "src2", "s.c", "lib", "a", "b", "My Dir", "x:"};
    const Search searches[] = {
        {"src"},
        {"src", 0},
        {"src", 1, 1},
        {"Src/"},
        {"a/src"},
        {"b/s"},
        {"s?c"},
        {"s*"},
        {"[s]rc*"},
        {"x:/src"},
        {"x:src"},
        {"s.c"},
        {"src", 1, 0, {"/a"}},
        {""},
        {"/"},
        {"my dir/"},
        {"\\src"},
        {"src", 1, 0, {}, {"*b*"}},
        {"s?c*"},
        {"?rc"},
        {"S?C", 0},
        {"a?s.c"},
        {"lib/s?c*"},
    };
    zubtest::TempDir dir;
    for (int round = 0; round < 3; round++) {
        std::string content;
        for (int i = 0; i < 3000; i++) {
            // One line in three begins with a drive, for the fragments that have one.
            std::string line = i % 3 == 0 ? "x:" : "";
            int depth = 1 + rng() % 4;
            for (int d = 0; d < depth; d++) line += "/" + std::string(parts[rng() % 10]);
            if (rng() % 10 == 0) line += "/";
            // Now and then a line that is split, a CR or a NUL in the middle of a line.
            if (i % 97 == 0) line = std::string(1000 + rng() % 100, 'a') + line;
            if (i % 89 == 0) line.insert(rng() % line.size(), "\r");
            if (i % 331 == 0) line.insert(rng() % line.size(), std::string(1, '\0'));
            content += line + (rng() % 20 == 0 ? "\r\n" : "\n");
        }
        expectAsReference(dir / "t.zub", content, searches);
    }
}

// A file searched in ranges, one thread each, gives what the search in one go gives: the
// same lists, and the same reports in the same order, also with ranges that begin in the
// middle of long lines, CR LF endings and lines too long with a relative prefix.
TEST(Scanfile, RangesFindWhatOneGoFinds) {
    std::mt19937 rng(17);
    const char *parts[] = {"src", "SRC", "src2", "lib", "a", "q"};
    zubtest::TempDir dir;
    std::string file = dir / "rtdata.zub";
    std::string content;
    for (int i = 0; i < 2000; i++) {
        std::string line;
        int depth = 1 + rng() % 4;
        // No slash at the start, since the same content is also read as relative paths.
        for (int d = 0; d < depth; d++) line += std::string(d ? "/" : "") + parts[rng() % 6];
        // 900 to 2299 filler characters, so such a line spans many of the smallest ranges and
        // often has to be split. A range that begins inside it must still find the same split
        // points as a reading from the start.
        if (i % 53 == 0) line = std::string(900 + rng() % 1400, 'q') + "/" + line;
        if (i % 41 == 0) line.insert(rng() % line.size(), "\r");
        if (i % 301 == 0) line.insert(rng() % line.size(), std::string(1, '\0'));
        content += line + (rng() % 9 == 0 ? "\r\n" : "\n");
    }
    content += "q/src";  // no '\n' at the end
    zubtest::write_file(file, content);
    const Search searches[] = {{"src"},
                               {"src", 0},
                               {"s?c*"},
                               {"*"},
                               {"q/src", 1, 0, {"/a/*"}},
                               {"src", 1, 1, {}, {"*lib*"}}};
    // Supplies the usual block and bulk sizes, so that each small value below is also tried with
    // the other setting unchanged.
    const TreeSearchSizes defaults = treeSearchSizes(nullptr);
    // Lists that held matches before, from an earlier file: some equal to lines of this
    // one but for letter case, which the duplicate test must refuse.
    const Strings perfectBefore[] = {{}, {"/kept/src"}, {}};
    // Only the wild list is filled in the third setup. "Q/SRC2" and "SRC/LIB/SRC2" can then turn
    // up as lines in another case and must not be added again.
    const Strings wildBefore[] = {{}, {}, {"/kept/src2", "Q/SRC2", "SRC/LIB/SRC2"}};
    for (int relative = 0; relative < 2; relative++) {
        // A copy, because relative is changed for each pass.
        for (Search s : searches) {
            s.relative = relative;
            for (size_t b = 0; b < 3; b++) {
                // The yardstick is the ordinary search with default sizes; the twelve combinations
                // below are compared with it, not with searchRef.
                SearchResult one = runSearch(file, s, perfectBefore[b], wildBefore[b]);
                // Small blocks for the kept matches: many block ends, blocks of which
                // no path is kept (duplicates, wild ones after a perfect one). The
                // matches taken in range by range, or by all threads at once.
                for (size_t range : {64, 1000, 5000}) {
                    // The cast gives both values one type, which the braced list needs.
                    for (size_t block : {defaults.keepBlock, (size_t)40}) {
                        for (size_t bulk : {defaults.bulkTake, (size_t)1}) {
                            const TreeSearchSizes sizes = {range, block, bulk};
                            SearchResult r =
                                runSearch(file, s, perfectBefore[b], wildBefore[b], &sizes);
                            std::string what = s.fragment + " " + std::to_string(range) + " " +
                                               std::to_string(bulk);
                            EXPECT_EQ(r.perfect, one.perfect) << what;
                            EXPECT_EQ(r.wild, one.wild) << what;
                            // Comparing the text as a whole also checks the order of the reports,
                            // whichever thread met the overlong line.
                            EXPECT_EQ(r.err, one.err) << what;
                        }
                    }
                }
            }
        }
    }
}

// In a UTF-8 locale: folding beyond ASCII, '?' on multibyte characters, stray bytes, and
// duplicates that differ in the case of such letters, in lists long enough to be indexed.
TEST(Scanfile, SameResultsAsThePlainAlgorithmInUtf8) {
    zubtest::CtypeLocale utf8("en_US.UTF-8");
    // Without the locale these letters would not be folded as the test expects, so it is skipped
    // rather than failed.
    if (!utf8.ok()) GTEST_SKIP() << "no en_US.UTF-8 locale";
    std::mt19937 rng(13);
    // Several parts are equal but for case, some in letters beyond ASCII, and two hold a byte that
    // begins no character. Literals are broken after some escapes because a hex escape swallows
    // every hex digit that follows: \x80 directly before b would be read as one longer number.
    const char *parts[] = {"M\xc3\xbcsik",
                           "M\xc3\x9cSIK",
                           "musik",
                           "\xc3\xa9t\xc3\xa9",
                           "\xc3\x89T\xc3\x89",
                           "\xc4\xb0x",
                           "ix",
                           "\xe2\x84\xaa"
                           "elvin",
                           "kelvin",
                           "\xe6\x97\xa5\xe6\x9c\xac",
                           "a\x80"
                           "b",
                           "A\x80"
                           "B",
                           "src",
                           "SRC2"};
    // Taken from the array, so that a part added above is also picked below.
    const size_t nparts = sizeof parts / sizeof parts[0];
    const Search searches[] = {
        {"m\xc3\xbcsik"},
        {"M\xc3\x9cSIK"},
        {"M\xc3\x9cSIK", 0},
        {"\xc3\x89T\xc3\x89"},
        {"ix"},
        {"IX", 0},
        {"kelvin"},
        {"K*"},
        {"m?sik"},
        {"m?sik", 0},
        {"\xe6\x97\xa5?"},
        {"??"},
        {"[\xc3\xa9\xc3\x89]t*"},
        {"a\x80"
         "b"},
        {"a?b"},
        {"src"},
        {"\xc3\xbcsik"},
        {"s?c*"},
        {"m\xc3\xbcsik/\xc3\xa9t\xc3\xa9"},
    };
    zubtest::TempDir dir;
    for (int round = 0; round < 2; round++) {
        std::string content;
        for (int i = 0; i < 3000; i++) {
            std::string line;
            int depth = 1 + rng() % 4;
            for (int d = 0; d < depth; d++) line += "/" + std::string(parts[rng() % nparts]);
            if (rng() % 10 == 0) line += "/";
            content += line + "\n";
        }
        expectAsReference(dir / "t.zub", content, searches);
        // In ranges, their matches taken in by all threads at once.
        const TreeSearchSizes small = {4096, 0, 1};
        // The expected lists are worked out anew from the same content, so the search in ranges is
        // held against the reference directly.
        expectAsReference(dir / "t.zub", content, searches, &small);
    }
    // The fold the duplicate test uses, shown directly.
    zubtest::write_file(dir / "d.zub", "/a/M\xc3\xbcsik\n/A/M\xc3\x9cSIK\n/a/MUSIK\n");
    // The second line folds to the same characters as the first and is dropped as its duplicate.
    // The third has a plain U, which is another letter and not a case variant, so it matches
    // neither way.
    SearchResult r = runSearch(dir / "d.zub", {"M\xc3\x9cSIK"});
    EXPECT_EQ(r.perfect, Strings({"/a/M\xc3\xbcsik"}));
    EXPECT_EQ(r.wild, Strings());
}

/* ---- bans, filters, duplicates ---- */

// Paths given in memory (the visited directories) go through the same matching and tests as
// the lines of a tree file.
SearchResult runPathSearch(const Strings &paths, const Search &s, Strings perfectBefore = {}) {
    // Only perfect matches can be given beforehand; wild begins empty.
    nameset *perfect = setOf(perfectBefore), *wild = namesetNew();
    nameset *bans = setOf(s.bans), *filters = setOf(s.filters);
    // Holds pointers into the strings of paths, which must stay unchanged until the search is
    // done.
    std::vector<const char *> items;
    for (const auto &p : paths) items.push_back(p.c_str());
    DupIndex *perfectIndex = dupIndexNew(), *wildIndex = dupIndexNew();
    // Filled by position as in runSearch, with the sizes left zero: they are given for reading
    // files, and here there is none.
    TreeSearch search = {s.fragment.c_str(), s.icase,   s.wildonly, perfect, wild, bans, filters,
                         perfectIndex,       wildIndex, 0,          {}};
    testing::internal::CaptureStderr();
    searchPaths(&search, items.data(), items.size());
    SearchResult r{contents(perfect), contents(wild), testing::internal::GetCapturedStderr()};
    freeDupIndex(perfectIndex);
    freeDupIndex(wildIndex);
    for (nameset *set : {perfect, wild, bans, filters}) freeNameset(set, 1);
    return r;
}

// The same random paths go in once from memory and once through a file, and both must give the
// same lists in the same order. Some end in a slash, so its removal is covered for both.
TEST(SearchPaths, SameResultsAsTheTreeFileSearch) {
    std::mt19937 rng(17);
    const char *parts[] = {"src", "Src", "SRC", "src2", "s.c", "lib", "a", "b", "My Dir"};
    const Search searches[] = {
        {"src"},
        {"src", 0},
        {"src", 1, 1},
        {"a/src"},
        {"s?c*"},
        {"[s]rc*"},
        {"src", 1, 0, {"/a"}},
        {"/"},
        {"src", 1, 0, {}, {"*b*"}},
        {"my dir/"},
        {"lib/s?c*"},
    };
    Strings paths;
    std::string content;
    for (int i = 0; i < 2000; i++) {
        std::string path;
        int depth = 1 + rng() % 4;
        for (int d = 0; d < depth; d++) path += "/" + std::string(parts[rng() % 9]);
        if (rng() % 10 == 0) path += "/";
        paths.push_back(path);
        content += path + "\n";
    }
    zubtest::TempDir dir;
    zubtest::write_file(dir / "t.zub", content);
    for (const auto &s : searches) {
        SearchResult fromFile = runSearch(dir / "t.zub", s), given = runPathSearch(paths, s);
        EXPECT_EQ(given.perfect, fromFile.perfect) << "fragment " << s.fragment;
        EXPECT_EQ(given.wild, fromFile.wild) << "fragment " << s.fragment;
        // No path is near the length limit, so nothing may be reported.
        EXPECT_EQ(given.err, "");
    }
}

TEST(SearchPaths, AfterEarlierMatchesAndWithoutOverlongPaths) {
    // Earlier perfect matches keep out the wild ones and the same path in other letters.
    SearchResult r = runPathSearch({"/x/src2", "/OLD/SRC", "/new/src"}, {"src"}, {"/old/src"});
    // /OLD/SRC is refused as a duplicate of the entry given beforehand, and /x/src2 stays out
    // although it comes first.
    EXPECT_EQ(r.perfect, (Strings{"/old/src", "/new/src"}));
    EXPECT_EQ(r.wild, Strings{});
    // A path no tree-file line could hold is not offered, and not cut to one that could.
    r = runPathSearch({"/" + std::string(1100, 'a') + "/src", "/b/src"}, {"src"});
    // The long path has 1105 characters. Split as a file line it would leave a tail of 78 letters
    // and /src, which would match, so the expected list shows that no such split takes place.
    EXPECT_EQ(r.perfect, Strings{"/b/src"});
    // It is left out silently, unlike an overlong path from a relative tree file.
    EXPECT_EQ(r.err, "");
}

}  // namespace
