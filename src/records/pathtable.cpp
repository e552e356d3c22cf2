#include "records/pathtable.h"

#include <string.h>

#include "core/alloc.h"

namespace {

uint64_t hashOf(const char *p, size_t n) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (size_t i = 0; i < n; i++) h = (h ^ (unsigned char)p[i]) * 0x100000001b3ull;
    return h ^ (h >> 29);
}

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
    if (fill_ + length + 1 > kBlock) {
        blocks_.emplace_back(new char[kBlock]);
        fill_ = 0;
    }
    char *to = blocks_.back().get() + fill_;
    memcpy(to, path, length);
    to[length] = '\0';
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
    std::vector<std::unique_ptr<char[]>> oldBlocks;
    if (compact) {
        oldBlocks.swap(blocks_);
        fill_ = kBlock;
        garbage_ = 0;
        generation_++;
    }
    size_t mask = slots - 1;
    for (const Slot &s : old) {
        if (!s.ref) continue;
        const char *p =
            compact ? oldBlocks[(s.ref - 1) / kBlock].get() + (s.ref - 1) % kBlock : at(s.ref);
        size_t length = strlen(p);
        Slot moved{compact ? store(p, length) : s.ref, s.value};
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
    if (slots != slots_.size() || compact) rebuild(slots, compact);
    Ref ref = store(path.data(), path.size());
    size_t mask = slots_.size() - 1;
    size_t i = home(path.data(), path.size());
    while (slots_[i].ref) i = (i + 1) & mask;
    slots_[i] = Slot{ref, value};
    used_++;
    return ref;
}

void PathTable::erase(Ref ref) {
    size_t i = slotOf(ref);
    if (i == kNone) return;
    garbage_ += strlen(at(ref)) + 1;
    used_--;
    /* Linear probing without tombstones: later entries of the run move back into the
     * hole unless their home lies after it. */
    size_t mask = slots_.size() - 1;
    for (size_t j = (i + 1) & mask; slots_[j].ref; j = (j + 1) & mask) {
        const char *p = at(slots_[j].ref);
        size_t h = home(p, strlen(p));
        bool stays = i <= j ? (i < h && h <= j) : (i < h || h <= j);
        if (stays) continue;
        slots_[i] = slots_[j];
        i = j;
    }
    slots_[i] = Slot{0, 0};
}
