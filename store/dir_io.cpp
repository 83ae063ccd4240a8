// Directory records read in growing blocks: a search reads a few records
// first (a lookup, a list of the newest) and larger blocks as the walk goes
// on, so that a full scan costs about as much as reading the file in order.
#include "store/dir_io.h"

#include "platform/dosfile.h"
#include "store/store_state.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr int32_t first_block = 8; // records
constexpr int32_t max_block = 512; // records (64 KB)
} // namespace

int64_t dir_length() {
    if (!store.mcf || std::fseek(store.mcf, 0, SEEK_END) != 0) return 0;
    long len = std::ftell(store.mcf);
    return len < 0 ? 0 : len;
}

int32_t dir_whole_records() {
    return static_cast<int32_t>(dir_length() / MSCB_SIZE);
}

void dir_cache_drop() {
    store.cache.first = 0;
    store.cache.count = 0;
    store.cache.grow = 0;
}

const uint8_t* dir_read(int32_t index, bool backwards) {
    auto& c = store.cache;
    if (index <= 0 || !store.mcf) return nullptr;
    if (c.count > 0 && index >= c.first && index < c.first + c.count)
        return c.data.data() + static_cast<size_t>(index - c.first) * MSCB_SIZE;
    bool adjacent = c.count > 0 && (backwards ? index == c.first - 1 : index == c.first + c.count);
    c.grow = adjacent ? std::min(c.grow * 2, max_block) : first_block;
    int32_t start = backwards ? std::max(1, index - c.grow + 1) : index;
    int32_t want = backwards ? index - start + 1 : c.grow;
    c.data.resize(static_cast<size_t>(max_block) * MSCB_SIZE);
    c.count = 0;
    if (std::fseek(store.mcf, static_cast<long>(start) * MSCB_SIZE, SEEK_SET) != 0) return nullptr;
    size_t got = std::fread(c.data.data(), MSCB_SIZE, static_cast<size_t>(want), store.mcf);
    c.first = start;
    c.count = static_cast<int32_t>(got);
    if (index >= c.first + c.count) return nullptr;
    return c.data.data() + static_cast<size_t>(index - c.first) * MSCB_SIZE;
}

bool dir_read_one(int32_t index, uint8_t* out, int n) {
    if (!store.mcf || index < 0) return false;
    if (std::fseek(store.mcf, static_cast<long>(index) * MSCB_SIZE, SEEK_SET) != 0) return false;
    return std::fread(out, 1, static_cast<size_t>(n), store.mcf) == static_cast<size_t>(n);
}

bool dir_write(int64_t pos, const uint8_t rec[MSCB_SIZE]) {
    if (!store.mcf || pos < 0 || std::fseek(store.mcf, static_cast<long>(pos), SEEK_SET) != 0)
        return false;
    bool ok = std::fwrite(rec, 1, MSCB_SIZE, store.mcf) == MSCB_SIZE;
    ok = std::fflush(store.mcf) == 0 && ok;
    file_commit(store.mcf);
    auto& c = store.cache;
    if (!ok) {
        dir_cache_drop();
    } else if (pos % MSCB_SIZE == 0) {
        int64_t index = pos / MSCB_SIZE;
        if (c.count > 0 && index >= c.first && index < c.first + c.count)
            std::memcpy(c.data.data() + static_cast<size_t>(index - c.first) * MSCB_SIZE, rec,
                        MSCB_SIZE);
    } else {
        dir_cache_drop();
    }
    return ok;
}
