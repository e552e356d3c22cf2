/* The watcher's path table against a plain map, through random inserts and erases that
 * grow it, run its probe sequences into each other and compact its blocks. */
#include "records/pathtable.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

namespace {

void expectSame(const PathTable &t, const std::map<std::string, int> &want) {
    ASSERT_EQ(t.size(), want.size());
    for (const auto &kv : want) {
        PathTable::Ref ref = t.find(kv.first);
        ASSERT_NE(ref, 0u) << kv.first;
        EXPECT_STREQ(t.path(ref), kv.first.c_str());
        EXPECT_EQ(t.value(ref), kv.second) << kv.first;
    }
    size_t seen = 0;
    t.forEach([&](PathTable::Ref ref, int value) {
        seen++;
        EXPECT_EQ(want.count(t.path(ref)), 1u) << t.path(ref);
        EXPECT_EQ(value, t.value(ref)) << t.path(ref);
    });
    EXPECT_EQ(seen, want.size());
}

/* hasBelow against the map, for dir and each of its ancestors. */
void expectBelow(const PathTable &t, const std::map<std::string, int> &want, std::string dir) {
    for (;;) {
        auto next = want.upper_bound(dir + "/");
        bool below = want.count(dir + "/") ||
                     (next != want.end() && next->first.compare(0, dir.size() + 1, dir + "/") == 0);
        if (dir == "/") below = !want.empty() && !(want.size() == 1 && want.count("/"));
        EXPECT_EQ(t.hasBelow(dir), below) << dir;
        if (dir == "/") return;
        size_t slash = dir.rfind('/');
        dir = slash == 0 ? "/" : dir.substr(0, slash);
    }
}

/* distinct: how many names come up; few keep the table at its first size, half full, so
 * that runs of slots often cross its end. */
void churn(unsigned distinct) {
    std::mt19937 rng(7);
    PathTable t;
    std::map<std::string, int> want;
    unsigned generation = t.generation();
    bool compacted = false;
    /* Few distinct names, so that erased ones come back, and long enough ones that the
     * erased bytes soon fill blocks. */
    auto name = [&rng, distinct]() {
        std::string path =
            "/home/u/" + std::string(60, 'p') + "/d" + std::to_string(rng() % distinct);
        /* Some below others, as directories are. */
        for (unsigned depth = rng() % 8; depth > 0 && depth < 3; depth--)
            path += "/e" + std::to_string(rng() % 2);
        return path;
    };
    for (int step = 0; step < 60000; step++) {
        std::string path = name();
        if (rng() % 3 == 0) {
            PathTable::Ref ref = t.find(path);
            ASSERT_EQ(ref != 0, want.count(path) == 1) << path;
            if (ref) t.erase(ref);
            want.erase(path);
        } else {
            bool added;
            PathTable::Ref ref = t.insert(path, step, &added);
            ASSERT_EQ(added, want.count(path) == 0) << path;
            if (added) want[path] = step;
            if (rng() % 2) {
                t.setValue(ref, -step);
                want[path] = -step;
            }
        }
        if (step % 7 == 0) expectBelow(t, want, path);
        if (t.generation() != generation) compacted = true;
        generation = t.generation();
        if (step % 500 == 0) expectSame(t, want);
    }
    expectSame(t, want);
    EXPECT_TRUE(compacted);
}

TEST(PathTable, AgreesWithAMapThroughInsertsErasesAndCompaction) {
    for (unsigned distinct : {400u, 3000u}) {
        SCOPED_TRACE(distinct);
        churn(distinct);
    }
}

TEST(PathTable, NamesThatArePrefixesOfEachOtherAreTwoEntries) {
    PathTable t;
    bool added;
    t.insert("/a/b", 1, &added);
    t.insert("/a/bc", 2, &added);
    t.insert("/a", 3, &added);
    EXPECT_EQ(t.value(t.find("/a/b")), 1);
    EXPECT_EQ(t.value(t.find("/a/bc")), 2);
    EXPECT_EQ(t.value(t.find("/a")), 3);
    EXPECT_EQ(t.find("/a/"), 0u);
    EXPECT_EQ(t.find(""), 0u);
    PathTable::Ref gone = t.find("/a/b");
    t.erase(gone);
    EXPECT_EQ(t.find("/a/b"), 0u);
    EXPECT_EQ(t.value(t.find("/a/bc")), 2);
    /* A ref kept past its erase is none, not a hang. */
    EXPECT_EQ(t.value(gone), -1);
    t.erase(gone);
    EXPECT_EQ(t.size(), 2u);
}

}  // namespace
