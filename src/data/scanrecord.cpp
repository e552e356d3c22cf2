/* The scan record: a header, then one entry per directory in no particular order (the
 * threads of a scan add theirs as they go). Native byte order: the file is this machine's
 * cache and a foreign one fails the magic or the checksum. Loaded records are mapped and
 * indexed by device and inode in an open-addressing table. */
#include "data/scanrecord.h"

#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "base/scanfs.h"
#include "core/common.h"
#include "data/safefile.h"

namespace {

const char kMagic[8] = {'z', 'u', 'b', 's', 'c', 'a', 'n', '1'};

struct Header {
    char magic[8];
    uint64_t settings;
    int64_t begun; /* wall clock, ns */
    uint64_t count;
    uint64_t bytes; /* of the entries after the header */
    uint64_t sum;
    uint64_t spare[2];
};

/* Entries are 8-byte aligned; names follow, padded to 8. */
struct Entry {
    uint64_t dev;
    uint64_t ino;
    int64_t ctime;
    int64_t mtime;
    uint32_t length; /* bytes of names */
    uint32_t spare;
};

size_t padded(size_t n) { return (n + 7) & ~(size_t)7; }

/* Word at a time: a torn or flipped record must not pass, and a million entries must not
 * take long to check. */
struct Sum {
    uint64_t h = 0x9e3779b97f4a7c15ull;
    void add(const char *p, size_t n) {
        for (size_t at = 0; at + 8 <= n; at += 8) {
            uint64_t word;
            memcpy(&word, p + at, 8);
            h = (h ^ word) * 0x100000001b3ull;
            h ^= h >> 29;
        }
    }
};

uint64_t mix(uint64_t h, uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h;
}

uint64_t slotHash(uint64_t dev, uint64_t ino) {
    uint64_t h = ino * 0x9e3779b97f4a7c15ull ^ dev * 0xc2b2ae3d27d4eb4full;
    return h ^ (h >> 31);
}

}  // namespace

struct scanrecord {
    const char *map = nullptr;
    size_t size = 0;
    std::vector<uint32_t> offsets; /* entry offsets + 1; 0 is an empty slot */
    /* A bit per 8 bytes of record, where entries start: set once a lookup has seen it. */
    std::unique_ptr<std::atomic<uint64_t>[]> seen;
    size_t count = 0;
    size_t mask = 0;
};

struct scanrecord_writer {
    zub_newfile nf;
    Header header;
    Sum sum;
    std::mutex lock;
    bool failed = false;
};

int scanrecord_path(const char *cache, const char *treefile, char *record, size_t size) {
    struct stat st;
    if (!cache || !*cache || stat(cache, &st) != 0 || !S_ISDIR(st.st_mode)) return -1;
    char dir[DD_MAXPATH];
    int n = snprintf(dir, sizeof dir, "%s/zub", cache);
    if (n < 0 || (size_t)n >= sizeof dir) return -1;
    if (mkdir(dir, 0700) != 0 && errno != EEXIST) return -1;
    int dfd = zub_open_private_dir(dir);
    if (dfd < 0) return -1;
    close(dfd);
    /* One record per tree file, named for its absolute path. */
    uint64_t h = 0xcbf29ce484222325ull;
    char cwd[DD_MAXPATH];
    if (treefile[0] != '/' && getcwd(cwd, sizeof cwd))
        for (const char *p = cwd; *p; p++) h = (h ^ (unsigned char)*p) * 0x100000001b3ull;
    for (const char *p = treefile; *p; p++) h = (h ^ (unsigned char)*p) * 0x100000001b3ull;
    n = snprintf(record, size, "%s/scan-%016llx", dir, (unsigned long long)h);
    return n < 0 || (size_t)n >= size ? -1 : 0;
}

uint64_t scanrecord_settings(const nameset *excludes, int pseudo) {
    uint64_t h = 1;
    for (int i = 0; excludes && i < excludes->size; i++) {
        const char *text = excludes->array[i];
        for (const char *p = text; p && *p; p++) h = mix(h, (unsigned char)*p);
        h = mix(h, 0x100);
    }
    h = mix(h, (uint64_t)(pseudo ? 1 : 0));
    h = mix(h, (uint64_t)scanfs_searches_all());
    h = mix(h, (uint64_t)geteuid());
    h = mix(h, (uint64_t)getegid());
    int n = getgroups(0, NULL);
    if (n > 0) {
        std::vector<gid_t> groups((size_t)n);
        n = getgroups(n, groups.data());
        for (int i = 0; i < n; i++) h = mix(h, (uint64_t)groups[(size_t)i]);
    }
    return h;
}

scanrecord *scanrecord_load(const char *path, uint64_t settings, int64_t now) {
    int fd = zub_open_own(path, O_RDONLY, 0);
    if (fd < 0) return NULL;
    struct stat st;
    void *map = MAP_FAILED;
    /* Offsets are kept in 32 bits. */
    if (fstat(fd, &st) == 0 && st.st_size >= (off_t)sizeof(Header) && st.st_size < (1LL << 32))
        map = mmap(NULL, (size_t)st.st_size, PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    if (map == MAP_FAILED) return NULL;
    scanrecord *r = new scanrecord;
    r->map = (const char *)map;
    r->size = (size_t)st.st_size;
    Header h;
    memcpy(&h, r->map, sizeof h);
    bool ok = memcmp(h.magic, kMagic, sizeof kMagic) == 0 && h.settings == settings &&
              h.begun <= now && h.bytes == r->size - sizeof h && h.count <= h.bytes / sizeof(Entry);
    if (ok) {
        Sum sum;
        sum.add(r->map + sizeof h, (size_t)h.bytes);
        ok = sum.h == h.sum;
    }
    size_t slots = 16;
    /* At most three quarters full: most lookups are answered by the hint anyway. */
    while (ok && slots * 3 < h.count * 4) slots *= 2;
    if (ok) {
        r->offsets.assign(slots, 0);
        r->mask = slots - 1;
    }
    for (size_t at = sizeof h; ok && at < r->size;) {
        Entry e;
        if (r->size - at < sizeof e) {
            ok = false;
            break;
        }
        memcpy(&e, r->map + at, sizeof e);
        size_t names = at + sizeof e;
        if (r->size - names < padded(e.length) ||
            (e.length > 0 && r->map[names + e.length - 1] != '\0')) {
            ok = false;
            break;
        }
        /* One directory seen at two places (a bind mount) is indexed once. */
        size_t slot = slotHash(e.dev, e.ino) & r->mask;
        bool twice = false;
        for (; r->offsets[slot] && !twice; slot = (slot + 1) & r->mask) {
            Entry other;
            memcpy(&other, r->map + r->offsets[slot] - 1, sizeof other);
            twice = other.dev == e.dev && other.ino == e.ino;
        }
        if (!twice) r->offsets[slot] = (uint32_t)at + 1;
        r->count++;
        at = names + padded(e.length);
    }
    if (ok && r->count != h.count) ok = false;
    if (!ok) {
        scanrecord_free(r);
        return NULL;
    }
    size_t words = r->size / 8 / 64 + 1;
    r->seen.reset(new std::atomic<uint64_t>[words]);
    for (size_t i = 0; i < words; i++) r->seen[i].store(0, std::memory_order_relaxed);
    return r;
}

void scanrecord_free(scanrecord *r) {
    if (!r) return;
    if (r->map) munmap((void *)r->map, r->size);
    delete r;
}

long scanrecord_count(const scanrecord *r) { return r ? (long)r->count : 0; }

int scanrecord_unchanged(scanrecord *r, const struct stat *st, const char **names, size_t *length,
                         size_t *hint) {
    uint64_t dev = (uint64_t)st->st_dev, ino = (uint64_t)st->st_ino;
    Entry e;
    size_t at = 0;
    /* A walk meets directories in about the order the last one wrote them: the entry after
     * the one found last is worth a look before the table. Hints only ever come from
     * entry boundaries. */
    if (*hint >= sizeof(Header) && *hint + sizeof e <= r->size) {
        memcpy(&e, r->map + *hint, sizeof e);
        if (e.dev == dev && e.ino == ino) at = *hint;
    }
    for (size_t slot = slotHash(dev, ino) & r->mask; !at && r->offsets[slot];
         slot = (slot + 1) & r->mask) {
        memcpy(&e, r->map + r->offsets[slot] - 1, sizeof e);
        if (e.dev == dev && e.ino == ino) at = r->offsets[slot] - 1;
    }
    if (!at) return 0;
    *hint = at + sizeof e + padded(e.length);
    /* Neighbouring entries share a word: the mark must not undo another thread's. */
    r->seen[at / 8 / 64].fetch_or(1ull << (at / 8 % 64), std::memory_order_relaxed);
    if (e.ctime != scanrecord_nanoseconds(st->st_ctim) ||
        e.mtime != scanrecord_nanoseconds(st->st_mtim))
        return 0;
    *names = r->map + at + sizeof e;
    *length = e.length;
    return 1;
}

void scanrecord_encode(std::string *buffer, const struct stat *st, const char *names,
                       size_t length) {
    Entry e;
    memset(&e, 0, sizeof e);
    e.dev = (uint64_t)st->st_dev;
    e.ino = (uint64_t)st->st_ino;
    e.ctime = scanrecord_nanoseconds(st->st_ctim);
    e.mtime = scanrecord_nanoseconds(st->st_mtim);
    e.length = (uint32_t)length;
    buffer->append((const char *)&e, sizeof e);
    buffer->append(names, length);
    buffer->append(padded(length) - length, '\0');
}

scanrecord_writer *scanrecord_create(const char *path, uint64_t settings, int64_t begun) {
    /* Someone else's file or link in its place: no record, and no complaint either, for
     * the scan itself went well. */
    struct stat st;
    if (lstat(path, &st) == 0 && (!S_ISREG(st.st_mode) || st.st_uid != geteuid())) return NULL;
    scanrecord_writer *w = new scanrecord_writer;
    /* Under the tree file's lock: what a killed scan left of this record can go. */
    zub_remove_leftovers(path);
    if (!zub_newfile_open(&w->nf, path)) {
        delete w;
        return NULL;
    }
    /* It says what directories exist where; nobody else needs to read it. */
    (void)fchmod(fileno(w->nf.fp), 0600);
    memset(&w->header, 0, sizeof w->header);
    memcpy(w->header.magic, kMagic, sizeof kMagic);
    w->header.settings = settings;
    w->header.begun = begun;
    /* Filled in at the commit; a torn file fails the checksum anyway. */
    if (fwrite(&w->header, sizeof w->header, 1, w->nf.fp) != 1) w->failed = true;
    return w;
}

void scanrecord_write(scanrecord_writer *w, const std::string &entries) {
    if (entries.empty()) return;
    std::lock_guard<std::mutex> hold(w->lock);
    for (size_t at = 0; at < entries.size();) {
        Entry e;
        memcpy(&e, entries.data() + at, sizeof e);
        at += sizeof e + padded(e.length);
        w->header.count++;
    }
    w->sum.add(entries.data(), entries.size());
    w->header.bytes += entries.size();
    if (fwrite(entries.data(), 1, entries.size(), w->nf.fp) != entries.size()) w->failed = true;
}

void scanrecord_keep_unseen(scanrecord_writer *w, const scanrecord *old) {
    if (!old) return;
    std::string chunk;
    for (size_t slot = 0; slot <= old->mask; slot++) {
        if (!old->offsets[slot]) continue;
        size_t at = old->offsets[slot] - 1;
        if (old->seen[at / 8 / 64].load(std::memory_order_relaxed) >> (at / 8 % 64) & 1) continue;
        Entry e;
        memcpy(&e, old->map + at, sizeof e);
        chunk.append(old->map + at, sizeof e + padded(e.length));
        if (chunk.size() >= 1 << 16) {
            scanrecord_write(w, chunk);
            chunk.clear();
        }
    }
    scanrecord_write(w, chunk);
}

int scanrecord_commit(scanrecord_writer *w) {
    w->header.sum = w->sum.h;
    bool failed = w->failed || w->header.bytes >= (1ULL << 32) - sizeof w->header ||
                  fseek(w->nf.fp, 0, SEEK_SET) != 0 ||
                  fwrite(&w->header, sizeof w->header, 1, w->nf.fp) != 1;
    int rc;
    if (failed) {
        zub_newfile_abort(&w->nf);
        rc = -1;
    } else {
        /* A cache: one torn by a crash fails its checksum and means a full scan. */
        rc = zub_newfile_commit_unsynced(&w->nf);
    }
    delete w;
    return rc;
}

void scanrecord_abort(scanrecord_writer *w) {
    if (!w) return;
    zub_newfile_abort(&w->nf);
    delete w;
}
