/*
 * Finds a path by hashing it to a home slot and probing forward until it matches or meets an empty
 * slot; the text sits apart in blocks that slots refer to by number. An insert grows or compacts
 * first, then stores the text, fills a slot and raises the count of each directory above the path.
 * An erase takes back the slot and the counts but leaves the text until a compaction. Both hash
 * tables have power-of-two sizes, so a mask wraps the index, and stay at most half full, so probes
 * end.
 */
#include "records/pathtable.h"

#include <string.h>

#include "core/alloc.h"

namespace {

const uint64_t kBasis = 0xcbf29ce484222325ull;

// The cast keeps bytes from 0x80 up from being sign-extended into the high bits where char is
// signed.
uint64_t step(uint64_t h, char c) { return (h ^ (unsigned char)c) * 0x100000001b3ull; }
// Slot indexes take only the low bits, so higher ones are folded into them.
uint64_t finish(uint64_t h) { return h ^ (h >> 29); }

uint64_t hashOf(const char *p, size_t n) {
    uint64_t h = kBasis;
    for (size_t i = 0; i < n; i++) h = step(h, p[i]);
    return finish(h);
}

// Key 0 marks an empty Count slot, so a digest of 0 is filed as 1, by counting and lookup alike.
uint64_t countKey(uint64_t digest) { return digest ? digest : 1; }

}  // namespace

size_t PathTable::home(const char *path, size_t length) const {
    return hashOf(path, length) & (slots_.size() - 1);
}

PathTable::Ref PathTable::find(const std::string &path) const {
    if (slots_.empty()) return 0;
    size_t mask = slots_.size() - 1;
    for (size_t i = home(path.data(), path.size()); slots_[i].ref; i = (i + 1) & mask) {
        const char *p = at(slots_[i].ref);
        if (memcmp(p, path.data(), path.size()) == 0 && p[path.size()] == '\0')
            return slots_[i].ref;
    }
    return 0;
}

// Matches the ref, not the text: an erased path's bytes stay in its block, so its old ref still
// leads to a run but equals no slot there, even if the path was inserted again.
size_t PathTable::slotOf(Ref ref) const {
    if (!ref || slots_.empty()) return kNone;
    const char *p = at(ref);
    size_t mask = slots_.size() - 1;
    for (size_t i = home(p, strlen(p)); slots_[i].ref; i = (i + 1) & mask)
        if (slots_[i].ref == ref) return i;
    return kNone;
}

PathTable::Ref PathTable::store(const char *path, size_t length) {
    /* Paths are shorter than DD_MAXPATH; 65,535 blocks are 4 GiB of them. */
    if (length + 1 > kBlock || blocks_.size() * kBlock >= UINT32_MAX - kBlock)
        malloc_error("PathTable");
    // A path never straddles two blocks. fill_ starts at kBlock, so the very first store allocates
    // as well.
    if (fill_ + length + 1 > kBlock) {
        blocks_.emplace_back(new char[kBlock]);
        fill_ = 0;
    }
    char *to = blocks_.back().get() + fill_;
    memcpy(to, path, length);
    to[length] = '\0';
    // One more than the byte offset, since 0 means none: the first path of block 0 gets 1, that of
    // block 1 gets 65,537.
    Ref ref = (Ref)((blocks_.size() - 1) * kBlock + fill_ + 1);
    fill_ += length + 1;
    return ref;
}

/* A table of slots slots, the paths copied to new blocks when compact, leaving out the
 * erased ones. */
void PathTable::rebuild(size_t slots, bool compact) {
    std::vector<Slot> old;
    old.swap(slots_);
    slots_.assign(slots, Slot{0, 0});
    // Keeps the old text alive until return, as the loop below still reads it.
    std::vector<std::unique_ptr<char[]>> oldBlocks;
    if (compact) {
        oldBlocks.swap(blocks_);
        fill_ = kBlock;
        garbage_ = 0;
        generation_++;
        /* Ancestors whose count went back to 0 are dropped with the erased paths. */
        below_.clear();
        belowUsed_ = 0;
    }
    size_t mask = slots - 1;
    for (const Slot &s : old) {
        if (!s.ref) continue;
        const char *p =
            compact ? oldBlocks[(s.ref - 1) / kBlock].get() + (s.ref - 1) % kBlock : at(s.ref);
        size_t length = strlen(p);
        Slot moved{compact ? store(p, length) : s.ref, s.value};
        // Growth alone keeps below_, so recounting then would double the counts.
        if (compact) countAncestors(p, length, 1);
        size_t i = home(p, length);
        while (slots_[i].ref) i = (i + 1) & mask;
        slots_[i] = moved;
    }
}

PathTable::Ref PathTable::insert(const std::string &path, int value, bool *added) {
    Ref found = find(path);
    *added = !found;
    if (found) return found;
    size_t slots = slots_.empty() ? 1024 : slots_.size();
    while ((used_ + 1) * 2 > slots) slots *= 2;
    /* Erased paths are dropped once they take as much room as the others. */
    bool compact = garbage_ > kBlock && garbage_ * 2 > blocks_.size() * kBlock;
    // With 512 entries in 1024 slots, the next insert doubles them. This must precede store and
    // the slot search, as it may replace both blocks and slots.
    if (slots != slots_.size() || compact) rebuild(slots, compact);
    Ref ref = store(path.data(), path.size());
    size_t mask = slots_.size() - 1;
    size_t i = home(path.data(), path.size());
    while (slots_[i].ref) i = (i + 1) & mask;
    slots_[i] = Slot{ref, value};
    used_++;
    countAncestors(path.data(), path.size(), 1);
    return ref;
}

void PathTable::erase(Ref ref) {
    size_t i = slotOf(ref);
    if (i == kNone) return;
    size_t length = strlen(at(ref));
    countAncestors(at(ref), length, -1);
    garbage_ += length + 1;
    used_--;
    /* Linear probing without tombstones: later entries of the run move back into the
     * hole unless their home lies after it. */
    size_t mask = slots_.size() - 1;
    for (size_t j = (i + 1) & mask; slots_[j].ref; j = (j + 1) & mask) {
        const char *p = at(slots_[j].ref);
        size_t h = home(p, strlen(p));
        // An entry stays when its home lies cyclically in (i, j]. With 8 slots, hole 6 and an
        // entry at 1: home 7 or 0 stays, home 5 moves into the hole.
        bool stays = i <= j ? (i < h && h <= j) : (i < h || h <= j);
        if (stays) continue;
        slots_[i] = slots_[j];
        i = j;
    }
    slots_[i] = Slot{0, 0};
}

/* Every directory above path: the prefixes before each of its slashes, "/" for the first. */
void PathTable::countAncestors(const char *path, size_t length, int delta) {
    uint64_t h = kBasis;
    for (size_t k = 0; k < length; k++) {
        // h covers the bytes before k, so "/a/b" counts for "/" at k = 0 and "/a" at k = 2, never
        // for itself.
        if (path[k] == '/' && length > 1)
            addBelow(countKey(k == 0 ? hashOf("/", 1) : finish(h)), delta);
        h = step(h, path[k]);
    }
}

void PathTable::addBelow(uint64_t key, int delta) {
    if (delta > 0 && (belowUsed_ + 1) * 2 > below_.size()) {
        std::vector<Count> old;
        old.swap(below_);
        below_.assign(old.empty() ? 1024 : old.size() * 2, Count{0, 0});
        size_t mask = below_.size() - 1;
        for (const Count &c : old) {
            if (!c.key) continue;
            size_t i = c.key & mask;
            while (below_[i].key) i = (i + 1) & mask;
            below_[i] = c;
        }
    }
    if (below_.empty()) return;
    size_t mask = below_.size() - 1;
    size_t i = key & mask;
    while (below_[i].key && below_[i].key != key) i = (i + 1) & mask;
    if (below_[i].key == key) {
        // Adding -1 as unsigned wraps, so 3 becomes 2. A count of 0 keeps its slot, because
        // emptying it would cut the probe runs passing through.
        below_[i].entries += (uint32_t)delta;
    } else if (delta > 0) {
        below_[i] = Count{key, (uint32_t)delta};
        belowUsed_++;
    }
}

bool PathTable::hasBelow(const std::string &dir) const {
    if (below_.empty()) return false;
    uint64_t key = countKey(hashOf(dir.data(), dir.size()));
    size_t mask = below_.size() - 1;
    for (size_t i = key & mask; below_[i].key; i = (i + 1) & mask)
        if (below_[i].key == key) return below_[i].entries > 0;
    return false;
}
