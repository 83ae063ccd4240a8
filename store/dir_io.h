// Record-level access to the open directory: whole 128-byte records by index,
// read in blocks when walked in order, written and committed one at a time.
// Only the store's own files use this; everybody else goes through msdir.h
// and find.h.
#pragma once
#include "store/mscb.h"

#include <cstdint>

// Length of MSDIR.VRD in bytes (0 when it is not open).
int64_t dir_length();
// Whole records in the file, header included.
int32_t dir_whole_records();

// The record at `index` from the block cache, reading a block around it when
// needed (ahead of it, or behind it when `backwards`). Null when the file
// holds no whole record there.
const uint8_t* dir_read(int32_t index, bool backwards);
// The first `n` bytes of the record at `index`, read directly; false on a
// short read.
bool dir_read_one(int32_t index, uint8_t* out, int n = MSCB_SIZE);
// Writes a record at byte offset `pos` and commits the file; false when the
// seek, write or flush failed.
bool dir_write(int64_t pos, const uint8_t rec[MSCB_SIZE]);
// Forgets the cached records.
void dir_cache_drop();
