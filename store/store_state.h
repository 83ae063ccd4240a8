// The message store's state: the open directory, the search that find_mscb
// continues, and the block cache of the directory.
#pragma once
#include "store/search.h"

#include <cstdint>
#include <cstdio>
#include <vector>

// Records read in blocks when the directory is walked in order. Writes
// through the store patch every cached copy, so none goes stale.
struct dir_block {
    std::vector<uint8_t> data;
    int32_t first = 0; // record index of data[0]
    int32_t count = 0; // whole records held
    uint32_t used = 0; // cache clock at the last read from it
};

constexpr int dir_cache_blocks = 4; // a walk, walks started inside it, lookups

struct dir_cache {
    dir_block block[dir_cache_blocks];
    uint32_t clock = 0;
};

struct store_state {
    FILE* mcf = nullptr; // MESSAGES/MSDIR.VRD, open for the life of the program
    mscb_search find;    // the search find_mscb starts and continues
    dir_cache cache;
    // Raised whenever the directory is closed (the nightly scrub replaces
    // it): a search started before ends instead of reading the new file.
    uint32_t generation = 0;
    // Message numbers never decrease with the record index (checked when the
    // directory is opened, kept by every write): lookups by number may then
    // skip ahead instead of walking from record 1.
    bool sorted = false;
    int32_t last_record_number = 0; // number of the last record
    int32_t shown_next = 0;         // the "Next Message" number last shown
};

extern store_state store;

// Closes the directory and returns to the start-up state (tests, reopening).
void store_reset();
