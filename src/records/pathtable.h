/* A set of paths, each with a number (the watcher's watch descriptor, or -1), for a
 * hundred thousand directories and more held for days: every path is stored once, in
 * blocks of an arena, and found through an open-addressing table of its offsets. About
 * the path's length plus 20 to 40 bytes a path, where a map of strings takes that plus 130. */
#ifndef ZUB_PATHTABLE_H
#define ZUB_PATHTABLE_H

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

class PathTable {
   public:
    /* What an entry is found by: 0 is none. An insert may move every path (see
     * generation); an erase moves none. */
    typedef uint32_t Ref;

    size_t size() const { return used_; }
    Ref find(const std::string &path) const;
    /* The entry of path, added with value when there was none: *added says which. */
    Ref insert(const std::string &path, int value, bool *added);
    void erase(Ref ref);

    const char *path(Ref ref) const { return at(ref); }
    /* Of an erased entry's ref: -1, and nothing is set or erased. */
    int value(Ref ref) const {
        size_t i = slotOf(ref);
        return i == kNone ? -1 : slots_[i].value;
    }
    void setValue(Ref ref, int value) {
        size_t i = slotOf(ref);
        if (i != kNone) slots_[i].value = value;
    }

    /* f(ref, value) for every entry, in no particular order; f must leave the table as it
     * is. */
    template <class F>
    void forEach(F f) const {
        for (const Slot &s : slots_)
            if (s.ref) f(s.ref, s.value);
    }
    /* Changes whenever the refs held so far have gone stale. */
    unsigned generation() const { return generation_; }

    /* Whether some entry lies below dir (dir/...), without looking at every entry: a
     * subtree removed from the bottom up costs a look per directory, not a pass over the
     * table each. Counted by digests of the entries' ancestors, so a digest shared by two
     * directories can only answer yes where the answer is no. */
    bool hasBelow(const std::string &dir) const;

   private:
    struct Slot {
        Ref ref;
        int value;
    };
    static const size_t kBlock = 1 << 16;
    static const size_t kNone = (size_t)-1;

    struct Count {
        uint64_t key; /* a digest, never 0 */
        uint32_t entries;
    };

    std::vector<Slot> slots_;
    std::vector<Count> below_; /* entries below each ancestor, by the ancestor's digest */
    size_t belowUsed_ = 0;
    std::vector<std::unique_ptr<char[]>> blocks_;
    size_t fill_ = kBlock; /* bytes used of the last block */
    size_t used_ = 0;
    size_t garbage_ = 0; /* bytes of erased paths still in the blocks */
    unsigned generation_ = 0;

    const char *at(Ref ref) const { return blocks_[(ref - 1) / kBlock].get() + (ref - 1) % kBlock; }
    size_t home(const char *path, size_t length) const;
    size_t slotOf(Ref ref) const;
    Ref store(const char *path, size_t length);
    void rebuild(size_t slots, bool compact);
    void countAncestors(const char *path, size_t length, int delta);
    void addBelow(uint64_t key, int delta);
};

#endif
