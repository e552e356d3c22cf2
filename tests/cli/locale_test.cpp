// Runs in a UTF-8 locale against the C locale: letter case folds beyond ASCII and '?'
// takes one character in UTF-8, while C stays byte for byte.
#include <gtest/gtest.h>
#include <locale.h>

#include <string>

#include "harness.h"

using namespace zubtest;

namespace {

bool haveLocale(const char *name) {
    std::string saved = setlocale(LC_ALL, nullptr);
    bool have = setlocale(LC_ALL, name) != nullptr;
    setlocale(LC_ALL, saved.c_str());
    return have;
}

class Locale : public ::testing::Test {
   protected:
    ZubHome h;
    std::string root;

    void SetUp() override {
        root = h.dir.path + "/disk";
        std::string data;
        for (const char *d :
             {"M\xc3\xbcsik", "M\xc3\x9cSIK", "\xc3\xa9t\xc3\xa9", "\xe6\x97\xa5\xe6\x9c\xac",
              "a\x80"
              "b",
              "src"}) {
            make_dirs(root + "/" + d);
            data += root + "/" + d + "\n";
        }
        write_file(h.file("treedata.zub"), data);
    }
    std::string dump(const std::string &locale, const std::vector<std::string> &args) {
        h.env["LC_ALL"] = locale;
        RunResult r = h.run(args);
        EXPECT_EQ(r.err, "");
        // A listing that found something is done; one that found nothing is not.
        EXPECT_EQ(r.status, r.out.empty() ? 1 : 0);
        return r.out;
    }
};

TEST_F(Locale, Utf8FoldsAndMatchesByCharacter) {
    if (!haveLocale("en_US.UTF-8")) GTEST_SKIP() << "no en_US.UTF-8 locale";
    const std::string utf8 = "en_US.UTF-8";
    // The two spellings of Müsik are one directory to the duplicate test: the first stays.
    EXPECT_EQ(dump(utf8, {"-od", "M\xc3\x9cSIK"}), root + "/M\xc3\xbcsik\n");
    EXPECT_EQ(dump(utf8, {"-od", "\xc3\x89T\xc3\x89"}), root + "/\xc3\xa9t\xc3\xa9\n");
    EXPECT_EQ(dump(utf8, {"-od", "m?sik"}), root + "/M\xc3\xbcsik\n");
    EXPECT_EQ(dump(utf8, {"-od", "\xe6\x97\xa5?"}), root + "/\xe6\x97\xa5\xe6\x9c\xac\n");
    EXPECT_EQ(dump(utf8, {"-od", "A?B"}), root +
                                              "/a\x80"
                                              "b\n");
    // With letter case kept, only the exact spelling.
    EXPECT_EQ(dump(utf8, {"+i", "-od", "M\xc3\x9cSIK"}), root + "/M\xc3\x9cSIK\n");
    // The go script holds the name's bytes as they are.
    h.env["LC_ALL"] = utf8;
    h.run({"\xc3\x89T\xc3\x89"});
    std::string path = root + "/\xc3\xa9t\xc3\xa9";
    for (char &c : path)
        if (c == '/') c = '\\';
    EXPECT_EQ(h.go(), "@echo off\ncd \"" + path + "\"\n");
}

TEST_F(Locale, CLocaleStaysByteWise) {
    EXPECT_EQ(dump("C", {"-od", "M\xc3\x9cSIK"}), root + "/M\xc3\x9cSIK\n");
    EXPECT_EQ(dump("C", {"-od", "m?sik"}), "");
    EXPECT_EQ(dump("C", {"-od", "m??sik"}), root + "/M\xc3\x9cSIK\n" + root + "/M\xc3\xbcsik\n");
    EXPECT_EQ(dump("C", {"-od", "\xc3\x89T\xc3\x89"}), "");
}

}  // namespace
