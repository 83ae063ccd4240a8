// The message store's state: the open directory, the record buffer that
// find_mscb returns, the current search and the block cache of the directory.
#pragma once
#include "store/mscb.h"

#include <cstdint>
#include <cstdio>
#include <vector>

// The filter of the search in progress and the index of the next record.
struct find_filter {
    uint16_t options = 0;
    uint16_t mask = 0;
    int32_t min_number = 0;
    char text[40] = "";
    int32_t next = 0; // 0: nothing left
};

// Records read in blocks when the directory is walked in order. Writes
// through the store patch the cached copy, so it never goes stale.
struct dir_cache {
    std::vector<uint8_t> data;
    int32_t first = 0; // record index of data[0]
    int32_t count = 0; // whole records held
    int32_t grow = 0;  // records to read next time (grows while a walk goes on)
};

struct store_state {
    FILE* mcf = nullptr; // MESSAGES/MSDIR.VRD, open for the life of the program
    mscb mscb_buf{};     // the record find_mscb returns
    find_filter find_state;
    dir_cache cache;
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
