// The one search of the message directory, and the small queries built on it.
//
// find_mscb walks the directory from record 1 forwards, or from the last
// whole record backwards, and returns the next record that passes the filter
// (in this order): a channel bit in common with the mask; a status bit in
// common (waived when the mask has MS_HELP, and for cancelled records); a type
// bit in common; not cancelled unless FM_CANCELLED; FM_MINNUM; then each text
// option that is set. Record 0, the header, is never returned.
//
// The record comes back in the single buffer store.mscb_buf, which the next
// call overwrites; its dir_pos is where it was read, so update_mscb writes it
// back to the same place. One search at a time.
//
// Looking up message n: find_mscb(FM_MINNUM, 0xFFFF, n, nullptr, false)
// returns the first record numbered n or above (add FM_CANCELLED when
// cancelled records count); compare `number` when it must be n exactly.
#pragma once
#include "store/mscb.h"

#include <cstdint>

// Starts a search (options != 0) or continues the current one (options == 0:
// mask, min_number and text are then ignored). Null when nothing is left.
// `text` may be null (empty); at most 39 characters of it are used.
mscb* find_mscb(uint16_t options, uint16_t mask, int32_t min_number, const char* text,
                bool backwards);

// True when `bid` is empty or a message that is not cancelled carries it.
// Every "-" in bid becomes "_" first (the caller's text is changed).
bool bid_used(char* bid);

// The part of `at` before its first "." (all of it when there is none), in a
// static buffer of 50 characters that the next call overwrites.
const char* at_first(const char* at);
