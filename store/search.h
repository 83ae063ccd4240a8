// A search of the message directory: an object with its own filter, its own
// place in the walk, its own read-ahead and its own record. Any number may be
// open at once; one started inside another's walk (a list while the forward
// queue is built, the manager's list during a session) leaves the first where
// it was. find_mscb (find.h) is the thin form over one default search.
//
// A search walks from record 1 forwards, or from the last whole record
// backwards, and returns the next record that passes the filter (tested in
// this order): a channel bit in common with the mask; a status bit in common
// (waived when the mask has MS_HELP, and for cancelled records); a type bit
// in common; not cancelled unless FM_CANCELLED; FM_MINNUM; then each text
// option that is set; last, when `seen_by` names a call, a private record
// only when addressed to or sent by that call (what may_see lets a caller
// without privileges see). Record 0, the header, is never returned.
//
// The record comes back in the search's own `rec`, which only that search's
// next step overwrites. It is a copy: its dir_pos is where it was read, so
// update_mscb writes it back to the same place, and a change written through
// another search meanwhile is not in it. A search ends when the directory is
// closed (the nightly scrub replaces the file).
//
//   mscb_search s;
//   for (mscb* m = search_start(s, FM_TO, mask, 0, call, false); m; m = search_next(s))
//       ...
#pragma once
#include "store/dir_io.h"
#include "store/mscb.h"

#include <cstdint>

struct find_filter {
    uint16_t options = 0;
    uint16_t mask = 0;
    int32_t min_number = 0;
    char text[40] = "";    // at most 39 characters of the caller's text
    char seen_by[16] = ""; // empty: every record the rest lets through
};

struct mscb_search {
    find_filter filter;
    bool backwards = false;
    int32_t next = 0;        // record index read next; 0: nothing left
    uint32_t generation = 0; // the directory's when the search started
    dir_readahead ahead;
    int32_t hidden = 0; // records passed over only for seen_by
    mscb rec{};         // the record last returned
};

// Starts the search with a filter (options, mask, min_number and text as
// find_mscb takes them) and returns its first record; null when none.
mscb* search_start(mscb_search& s, uint16_t options, uint16_t mask, int32_t min_number,
                   const char* text, bool backwards, const char* seen_by = nullptr);
// The next record of the search; null when nothing is left.
mscb* search_next(mscb_search& s);

// The same walk for a reader of whole records that needs no decoded copy
// (the nightly scrub): search_begin sets the filter and returns nothing;
// search_next_raw gives the next record's bytes in the read cache (good
// until the next read of the directory) and its index, null at the end.
void search_begin(mscb_search& s, uint16_t options, uint16_t mask, int32_t min_number,
                  const char* text, bool backwards, const char* seen_by = nullptr);
const uint8_t* search_next_raw(mscb_search& s, int32_t& index);
