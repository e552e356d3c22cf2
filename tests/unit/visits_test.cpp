// Visits: the score, the ageing, the ranking of candidates and the file's round trip.
#include "data/visits.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "harness.h"
#include "namesets.h"

namespace {

using zubtest::contents;
using zubtest::read_file;
using zubtest::setOf;
using zubtest::TempDir;
using zubtest::write_file;

// Drives the visit store with a fixed clock, so ages and scores come out the same on each run. The
// in-memory tests fill a zub_visits through visits_add, then check ageing, ranking and the choice
// of a leader; the expected orders follow from count times the recency weight that the score test
// pins down. The file tests write tab-separated lines of count, time and path, let visits_record
// or visits_forget work on them, and compare the whole file byte for byte.
const long long kNow = 1800000000;

// Three visits at both edges of each band show that a band's upper limit belongs to the next one:
// at 3599 seconds the score is 3 * 4 = 12, at 3600 it is 3 * 2 = 6.
TEST(VisitsScore, WeighsTheCountByHowRecentTheLastVisitIs) {
    const struct {
        long long age;
        double expected;
    } cases[] = {
        {0, 12},           {3599, 12},            // within the hour: four times
        {3600, 6},         {86399, 6},            // within the day: twice
        {86400, 1.5},      {7 * 86400 - 1, 1.5},  // within the week: half
        {7 * 86400, 0.75}, {400 * 86400, 0.75},   // older: a quarter
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(visits_score(3, kNow - c.age, kNow), c.expected) << "age " << c.age;
}

TEST(VisitsAge, ScalesDownAndForgetsTheSmallestOncePastTheBound) {
    zub_visits v = {NULL, 0, 0};
    // Repeated adds of one path raise a single item's count, so 51 visits make only two items.
    for (int i = 0; i < 50; i++) visits_add(&v, "/often", kNow);
    visits_add(&v, "/once", kNow);
    visits_age(&v, 100);  // 51 in all: under the bound, nothing changes
    ASSERT_EQ(v.size, 2u);
    EXPECT_DOUBLE_EQ(v.items[1].count, 1);

    visits_age(&v, 40);
    ASSERT_EQ(v.size, 1u);  // /once fell under one visit
    EXPECT_STREQ(v.items[0].path, "/often");
    // The two bounds pin the scaling factor between 0.6 and 0.8 for a count of 50; any such factor
    // takes the single visit of /once below one, which is why it is dropped.
    EXPECT_LE(v.items[0].count, 40);
    EXPECT_GT(v.items[0].count, 30);
    visits_free(&v);
}

TEST(VisitsRank, PutsVisitedEntriesFirstByScoreAndKeepsTheRestInOrder) {
    zub_visits v = {NULL, 0, 0};
    visits_add(&v, "/b", kNow - 30 * 86400);                 // old: 0.25
    for (int i = 0; i < 3; i++) visits_add(&v, "/d", kNow);  // 12
    // A visited path that is not in the list must not be added to it by the ranking.
    visits_add(&v, "/not/listed", kNow);
    visits_add(&v, "/c", kNow - 3 * 86400);  // 0.5
    nameset *list = setOf({"/a", "/b", "/c", "/d", "/e"});
    visits_rank(list, &v, kNow);
    EXPECT_EQ(contents(list), (std::vector<std::string>{"/d", "/c", "/b", "/a", "/e"}));
    freeNameset(list, 1);
    visits_free(&v);
}

TEST(VisitsRank, BestLastReadsTheSameOrderFromTheEnd) {
    zub_visits v = {NULL, 0, 0};
    visits_add(&v, "/b", kNow - 30 * 86400);                 // 0.25
    for (int i = 0; i < 3; i++) visits_add(&v, "/d", kNow);  // 12
    // The tie shows that visited entries are truly mirrored: /c precedes /f in the list, so /f
    // comes before /c in the result and /c is met first from the end. The unvisited /a and /e keep
    // their forward order at the front.
    visits_add(&v, "/c", kNow - 3 * 86400);                  // 0.5
    visits_add(&v, "/f", kNow - 3 * 86400);                  // 0.5, a tie with /c
    const struct {
        std::vector<std::string> list, last;
    } cases[] = {
        {{"/a", "/b", "/c", "/d", "/e", "/f"}, {"/a", "/e", "/b", "/f", "/c", "/d"}},
        {{"/a", "/e"}, {"/a", "/e"}},  // nothing visited: as it was
        {{"/d"}, {"/d"}},
        {{}, {}},
    };
    for (const auto &c : cases) {
        nameset *list = setOf(c.list);
        visits_rank_last(list, &v, kNow);
        EXPECT_EQ(contents(list), c.last);
        freeNameset(list, 1);
    }
    visits_free(&v);
}

TEST(VisitsLeader, OnlyAScoreTwiceEveryOtherLeads) {
    zub_visits v = {NULL, 0, 0};
    auto visit = [&v](const char *path, int times, long long age) {
        for (int i = 0; i < times; i++) visits_add(&v, path, kNow - age);
    };
    visit("/five", 5, 0);             // 20
    visit("/four", 4, 0);             // 16
    visit("/ten", 10, 0);             // 40
    // Older but more frequent: 20 * 2 equals the 10 * 4 of /ten, so neither can lead.
    visit("/twenty", 20, 3600);       // 40, a tie with /ten
    visit("/once", 1, 0);             // 4
    visit("/tenold", 10, 3 * 86400);  // 5
    const struct {
        std::vector<std::string> list;
        // Index into the list, or -1 when no entry leads. For example /ten with 40 against /five
        // with 20 is exactly twice and leads, while /tenold with 5 against /once with 4 does not.
        int leader;
    } cases[] = {
        // Twice the next one's score (exactly, too), or nothing else visited
        {{"/a", "/five", "/once"}, 1},
        {{"/a", "/ten", "/five"}, 1},
        {{"/five", "/tenold"}, 0},
        {{"/five", "/b"}, 0},
        {{"/a", "/tenold"}, 1},
        // Less than twice, or a tie
        {{"/five", "/four"}, -1},
        {{"/ten", "/twenty"}, -1},
        // The only visited one, however few its visits; one visit is no match for a habit
        {{"/a", "/once", "/b"}, 1},
        {{"/once"}, 0},
        {{"/once", "/tenold"}, -1},
        {{"/once", "/ten"}, 1},
        // Nothing visited, or nothing at all
        {{"/a", "/b"}, -1},
        {{}, -1},
    };
    for (const auto &c : cases) {
        nameset *list = setOf(c.list);
        EXPECT_EQ(visits_leader(list, &v, kNow), c.leader) << contents(list).size();
        EXPECT_EQ(contents(list), c.list);  // left in its order
        freeNameset(list, 1);
    }
    zub_visits none = {NULL, 0, 0};
    nameset *list = setOf({"/five"});
    EXPECT_EQ(visits_leader(list, &none, kNow), -1);
    freeNameset(list, 1);
    visits_free(&v);
}

TEST(VisitsFile, ForgetsOneEntryAndLeavesAFileWithoutItAlone) {
    TempDir dir;
    const std::string file = dir / "visits.zub";
    write_file(file, "2\t1700000000\t/kept\ngarbage\n1\t1700000000\t/gone\n");
    ASSERT_EQ(visits_forget(file.c_str(), "/gone"), 0);
    EXPECT_EQ(read_file(file), "2\t1700000000\t/kept\n");
    // The garbage line serves as a marker: a rewrite drops it, as the first half shows, so its
    // survival proves the file was left untouched.
    write_file(file, "2\t1700000000\t/kept\ngarbage\n");
    ASSERT_EQ(visits_forget(file.c_str(), "/gone"), 0);
    EXPECT_EQ(read_file(file), "2\t1700000000\t/kept\ngarbage\n");  // not rewritten
    EXPECT_EQ(visits_forget((dir / "missing.zub").c_str(), "/gone"), 0);
    EXPECT_FALSE(zubtest::file_exists(dir / "missing.zub"));
}

TEST(VisitsFile, RoundTripsEveryByteAndSkipsGarbage) {
    TempDir dir;
    const std::string file = dir / "visits.zub";
    // The tab inside the path means only the first two tabs of a line separate fields; the last
    // two bytes are not valid UTF-8 and must pass through unchanged.
    const std::string odd = "/x/tab\there/back\\slash/\xff\xfe";
    write_file(file,
               "garbage\n"
               "2\t1700000000\t/kept\n"
               "-1\t1700000000\t/negative\n"
               "3\tsoon\t/bad/time\n"
               "4\t1700000000\trelative\n"
               "1\t1700000000\t/kept\n"  // a repeated path adds to the first line
               "\n");
    // Recording rewrites the file from what could be parsed: the two /kept lines merge into 2 + 1
    // = 3, and the malformed lines vanish.
    ASSERT_EQ(visits_record(file.c_str(), odd.c_str(), kNow), 0);
    EXPECT_EQ(read_file(file), "3\t1700000000\t/kept\n1\t1800000000\t" + odd + "\n");
    // A newline would split the record in two, so such a path is refused, as is a relative one,
    // and the file keeps its content.
    EXPECT_EQ(visits_record(file.c_str(), "/line\nbreak", kNow), -1);
    EXPECT_EQ(visits_record(file.c_str(), "relative", kNow), -1);
    EXPECT_EQ(read_file(file), "3\t1700000000\t/kept\n1\t1800000000\t" + odd + "\n");
}

TEST(VisitsFile, ParallelRecordsLoseNoVisit) {
    TempDir dir;
    const std::string file = dir / "visits.zub";
    std::vector<pid_t> children;
    for (int i = 0; i < 8; i++) {
        pid_t pid = fork();
        if (pid == 0) {
            // Each record reads, changes and rewrites the same file, so the processes must exclude
            // one another; an overlap would lose counts and the total would fall short of 8 * 10 =
            // 80.
            for (int j = 0; j < 10; j++) visits_record(file.c_str(), "/same", kNow);
            // Leaves without running exit handlers or destructors, which belong to the parent's
            // copy of the test program.
            _exit(0);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) waitpid(pid, nullptr, 0);
    EXPECT_EQ(read_file(file), "80\t1800000000\t/same\n");
}

}  // namespace
