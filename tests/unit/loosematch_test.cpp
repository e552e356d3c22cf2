/* The looser match: parts of the fragment in the components of a path, in order, the last
 * in the last component; accents folded away in UTF-8 locales only. */
#include "base/loosematch.h"

#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "ctypelocale.h"

namespace {

using zubtest::CtypeLocale;

struct LooseCase {
    const char *fragment;
    const char *path;
    int icase;
    int inC;    /* the result in the C locale */
    int inUtf8; /* in en_US.UTF-8 */
};

const LooseCase kCases[] = {
    // Parts in order in different components, not necessarily adjacent
    {"vulk/shad", "/home/me/game-engine/renderer/vulkan/shaders", 1, 1, 1},
    {"engine/vulkan", "/home/me/game-engine/renderer/vulkan", 1, 1, 1},
    {"home/shad", "/home/me/vulkan/shaders", 1, 1, 1},
    {"me/eng/ren/vul/sha", "/home/me/game-engine/renderer/vulkan/shaders", 1, 1, 1},
    {"ader", "/x/shaders", 1, 1, 1},
    // Parts out of order
    {"shad/vulk", "/home/me/game-engine/renderer/vulkan/shaders", 1, 0, 0},
    {"shad/vulk", "/home/me/game-engine/renderer/vulkan", 1, 0, 0},
    {"renderer/engine/vulkan", "/home/me/game-engine/renderer/vulkan", 1, 0, 0},
    // The last part inside the last component
    {"vulk/shad", "/g/vulkan/shaders/glsl", 1, 0, 0},
    {"engine/vulkan", "/home/me/game-engine/renderer/vulkan/shaders", 1, 0, 0},
    // Two parts never share a component
    {"vulk/shad", "/g/vulkanshaders", 1, 0, 0},
    {"a/a", "/x/banana", 1, 0, 0},
    {"a/a", "/x/a/banana", 1, 1, 1},
    {"an/an", "/x/banana", 1, 0, 0},
    // Empty parts are no parts; only slashes leave nothing to find
    {"/vulk//shad/", "/g/vulkan/shaders", 1, 1, 1},
    {"/", "/x", 1, 0, 0},
    {"//", "/x", 1, 0, 0},
    // Letter case as the run has it
    {"VULK/Shad", "/g/vulkan/shaders", 1, 1, 1},
    {"VULK/shad", "/g/vulkan/shaders", 0, 0, 0},
    {"vulk/shad", "/g/Vulkan/Shaders", 0, 0, 0},
    {"Vulk/Shad", "/g/Vulkan/Shaders", 0, 1, 1},
    // Wildcards stay inside their component
    {"v*k/sh?d", "/g/vulkan/shaders", 1, 1, 1},
    {"[uv]ulk/sha[!x]", "/g/vulkan/shaders", 1, 1, 1},
    {"vulkan?shaders", "/g/vulkan/shaders", 1, 0, 0},
    {"vulkan*shaders", "/g/vulkan/shaders", 1, 0, 0},
    {"vul\\*", "/g/vul*kan", 1, 1, 1},
    {"vul\\*", "/g/vulkan", 1, 0, 0},
    // A relative tree file's line as stored, and a drive's first component
    {"src/lib", "src/lib", 1, 1, 1},
    {"proj/lib", "src/lib", 1, 0, 0},
    {"c:/lib", "c:/src/lib", 1, 1, 1},
    // Accents: folded on both sides in UTF-8 only
    {"cafe", "/m/caf\xc3\xa9", 1, 0, 1},
    {"caf\xc3\xa9", "/m/cafe", 1, 0, 1},
    {"caf\xc3\xa9", "/m/caf\xc3\xa9", 1, 1, 1},
    {"musik", "/m/M\xc3\xbcsik", 1, 0, 1},
    {"MUSIK", "/m/M\xc3\xbcsik", 1, 0, 1},
    {"musik", "/m/M\xc3\xbcsik", 0, 0, 0},
    {"Musik", "/m/M\xc3\xbcsik", 0, 0, 1},
    {"lodz",
     "/pl/\xc5\x81\xc3\xb3"
     "d\xc5\xba",
     1, 0, 1},
    {"cafes", "/m/cafe\xcc\x81s", 1, 0, 1},  // a decomposed accent
    {"ecole/cafe",
     "/\xc3\x89"
     "cole/caf\xc3\xa9",
     1, 0, 1},
    // A letter of its own is no accented one
    {"strasse",
     "/de/Stra\xc3\x9f"
     "e",
     1, 0, 0},
    // A character that folds to an ASCII letter (the Kelvin sign) in a UTF-8 locale
    {"kelvin",
     "/u/\xe2\x84\xaa"
     "elvin",
     1, 0, 1},
    // A byte that is no character stays itself
    {"caf", "/m/caf\xff", 1, 1, 1},
    {"\xff", "/m/caf\xff", 1, 1, 1},
};

void checkTable(int utf8) {
    for (const LooseCase &c : kCases) {
        LoosePattern p;
        looseCompile(&p, c.fragment, c.icase);
        EXPECT_EQ(looseMatch(&p, c.path, strlen(c.path)), utf8 ? c.inUtf8 : c.inC)
            << "fragment \"" << c.fragment << "\" path \"" << c.path << "\" icase " << c.icase;
        looseFree(&p);
    }
}

TEST(LooseMatch, CLocaleTable) {
    CtypeLocale locale("C");
    ASSERT_TRUE(locale.ok());
    checkTable(0);
}

TEST(LooseMatch, Utf8Table) {
    CtypeLocale locale("en_US.UTF-8");
    if (!locale.ok()) GTEST_SKIP() << "no en_US.UTF-8 locale";
    checkTable(1);
}

TEST(LooseMatch, FoldAccents) {
    const struct {
        const char *text, *folded;
    } cases[] = {
        {"caf\xc3\xa9", "cafe"},
        {"\xc3\x80\xc3\xbf\xc4\x80\xc5\xbe", "AyAz"},  // the ends of the two tables
        {"\xc8\x98\xc8\x9b", "St"},                    // Romanian comma below
        {"\xc7\x9c", "u"},                             // pinyin
        {"e\xcc\x81\xcc\x88x", "ex"},                  // combining marks, several
        {"\xc3\x86r\xc3\xb8", "\xc3\x86ro"},           // a ligature stays
        {"\xc3", "\xc3"},                              // cut short
        {"\xc3\xa9\xc3", "e\xc3"},
        {"\xe0\x80\xaf", "\xe0\x80\xaf"},  // an overlong '/' is no character
        {"\xed\xa0\x80", "\xed\xa0\x80"},  // nor a surrogate
        {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
        {"", ""},
    };
    for (const auto &c : cases) {
        char out[64];
        size_t n = foldAccents(out, c.text, strlen(c.text));
        EXPECT_EQ(std::string(out, n), c.folded) << c.text;
        EXPECT_EQ(strlen(out), n) << c.text;
    }
}

// Folding only where the locale's characters are UTF-8.
TEST(LooseMatch, AccentsFoldOnlyInUtf8) {
    {
        CtypeLocale locale("C");
        EXPECT_EQ(accentsFoldable(), 0);
    }
    CtypeLocale locale("C.UTF-8");
    if (!locale.ok()) GTEST_SKIP() << "no C.UTF-8 locale";
    EXPECT_EQ(accentsFoldable(), 1);
}

}  // namespace
