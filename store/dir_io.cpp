// Directory records read in growing blocks: a walk reads a few records first
// (a lookup, a list of the newest) and larger blocks as it goes on, so that a
// full scan costs about as much as reading the file in order. The cache keeps
// a few blocks, the least recently used replaced first, so that a walk
// started inside another (a list while the forward queue is built) does not
// make the first read its block again.
#include "store/dir_io.h"

#include "platform/dosfile.h"
#include "store/store_state.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int32_t first_block = 8; // records
constexpr int32_t max_block = 512; // records (64 KB)

bool holds(const dir_block& b, int64_t index) {
    return index >= b.first && index < static_cast<int64_t>(b.first) + b.count;
}

const uint8_t* record_in(dir_block& b, int32_t index) {
    b.used = ++store.cache.clock;
    return b.data.data() + static_cast<size_t>(index - b.first) * MSCB_SIZE;
}

int least_recently_used() {
    int lru = 0;
    for (int i = 1; i < dir_cache_blocks; ++i)
        if (store.cache.block[i].used < store.cache.block[lru].used) lru = i;
    return lru;
}

} // namespace

int64_t dir_length() {
    if (!store.mcf) return 0;
    int64_t len = dos_file_size(store.mcf);
    return len < 0 ? 0 : len;
}

int32_t dir_whole_records() {
    return static_cast<int32_t>(dir_length() / MSCB_SIZE);
}

void dir_cache_drop() {
    for (auto& b : store.cache.block) {
        b.first = 0;
        b.count = 0;
    }
}

const uint8_t* dir_read(int32_t index, bool backwards, dir_readahead& a) {
    auto& c = store.cache;
    if (index <= 0 || !store.mcf) return nullptr;
    if (a.slot >= 0 && holds(c.block[a.slot], index)) return record_in(c.block[a.slot], index);
    for (int i = 0; i < dir_cache_blocks; ++i)
        if (holds(c.block[i], index)) {
            // A block another walk read: this walk goes on from it at the
            // pace of a walk that has read it itself.
            a.slot = i;
            a.first = c.block[i].first;
            a.count = c.block[i].count;
            a.grow = std::max(a.grow, a.count);
            return record_in(c.block[i], index);
        }
    bool adjacent = a.count > 0 && (backwards ? index == a.first - 1 : index == a.first + a.count);
    a.grow = adjacent ? std::clamp(a.grow * 2, first_block, max_block) : first_block;
    int32_t start = backwards ? std::max(1, index - a.grow + 1) : index;
    int32_t want = backwards ? index - start + 1 : a.grow;
    a.slot = least_recently_used();
    dir_block& b = c.block[a.slot];
    b.data.resize(static_cast<size_t>(max_block) * MSCB_SIZE);
    b.count = 0;
    a.count = 0;
    long got = dos_read_at(store.mcf, b.data.data(), static_cast<size_t>(want) * MSCB_SIZE,
                           static_cast<int64_t>(start) * MSCB_SIZE);
    if (got < 0) return nullptr;
    b.first = a.first = start;
    b.count = a.count = static_cast<int32_t>(got / MSCB_SIZE);
    if (!holds(b, index)) return nullptr;
    return record_in(b, index);
}

const uint8_t* dir_read_span(int32_t index, bool backwards, dir_readahead& a, int32_t& span) {
    span = 0;
    const uint8_t* r = dir_read(index, backwards, a);
    if (!r) return nullptr;
    const dir_block& b = store.cache.block[a.slot]; // the block dir_read found it in
    span = backwards ? index - b.first + 1 : b.first + b.count - index;
    return r;
}

bool dir_read_one(int32_t index, uint8_t* out, int n) {
    if (!store.mcf || index < 0) return false;
    return dos_read_at(store.mcf, out, static_cast<size_t>(n),
                       static_cast<int64_t>(index) * MSCB_SIZE) == n;
}

bool dir_write(int64_t pos, const uint8_t rec[MSCB_SIZE]) {
    if (!store.mcf || pos < 0) return false;
    // The error of an earlier write must not fail every later one.
    std::clearerr(store.mcf);
    if (std::fseek(store.mcf, static_cast<long>(pos), SEEK_SET) != 0) return false;
    bool ok = std::fwrite(rec, 1, MSCB_SIZE, store.mcf) == MSCB_SIZE;
    ok = file_commit(store.mcf) && ok; // on disk, or reported as failed
    if (!ok || pos % MSCB_SIZE != 0) {
        dir_cache_drop();
        return ok;
    }
    // Every cached copy of the record takes the new bytes: no walk reads it stale.
    int64_t index = pos / MSCB_SIZE;
    for (auto& b : store.cache.block)
        if (holds(b, index))
            std::memcpy(b.data.data() + static_cast<size_t>(index - b.first) * MSCB_SIZE, rec,
                        MSCB_SIZE);
    return ok;
}
