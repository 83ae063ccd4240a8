// Record-level access to the open directory: whole 128-byte records by index,
// read in blocks when walked in order, written and committed one at a time.
// Only the store's own files use this; everybody else goes through msdir.h,
// search.h and find.h.
#pragma once
#include "store/mscb.h"

#include <cstdint>

// What one walk over the directory knows of its reading: the cached block it
// reads from and how many records its next read takes. Each walk has its
// own, so two walks in step keep their blocks and their pace.
struct dir_readahead {
    int slot = -1;     // cache block last read from (a hint: it may be replaced)
    int32_t first = 0; // the records of that block, when it was read
    int32_t count = 0;
    int32_t grow = 0; // records the next read takes (grows while the walk goes on)
};

// Length of MSDIR.VRD in bytes (0 when it is not open).
int64_t dir_length();
// Whole records in the file, header included.
int32_t dir_whole_records();

// The record at `index` from the block cache, reading a block around it for
// the walk `ahead` when needed (ahead of it, or behind it when `backwards`).
// Null when the file holds no whole record there. The pointer is good until
// the next dir_read or dir_write.
const uint8_t* dir_read(int32_t index, bool backwards, dir_readahead& ahead);
// As dir_read, and `span`: how many records from `index` on in the walk's
// direction (ahead, or behind when `backwards`) follow it in the same block,
// `index` included; they sit one after another (or before) in memory, good
// until the next dir_read or dir_write.
const uint8_t* dir_read_span(int32_t index, bool backwards, dir_readahead& ahead, int32_t& span);
// The first `n` bytes of the record at `index`, read directly; false on a
// short read.
bool dir_read_one(int32_t index, uint8_t* out, int n = MSCB_SIZE);
// Writes a record at byte offset `pos` and commits the file; false when the
// seek, the write or the commit failed (the caller reports it).
bool dir_write(int64_t pos, const uint8_t rec[MSCB_SIZE]);
// Forgets the cached records.
void dir_cache_drop();
