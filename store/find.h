// find_mscb, the thin form of the directory search (search.h) that the rest
// of the program uses, and the small queries built on searches.
//
// find_mscb starts (options != 0) or continues (options == 0) one default
// search, whose record is store.find.rec: the next find_mscb call overwrites
// it. A walk that runs inside another caller's walk uses a search object of
// its own instead, and leaves the default search where it was.
//
// Looking up message n: find_mscb(FM_MINNUM, 0xFFFF, n, nullptr, false)
// returns the first record numbered n or above (add FM_CANCELLED when
// cancelled records count); compare `number` when it must be n exactly.
#pragma once
#include "store/mscb.h"

#include <cstdint>

// Starts the default search (options != 0) or continues it (options == 0:
// mask, min_number and text are then ignored; the direction is taken from
// each call). Null when nothing is left. `text` may be null (empty); at most
// 39 characters of it are used.
mscb* find_mscb(uint16_t options, uint16_t mask, int32_t min_number, const char* text,
                bool backwards);

// True when `bid` is empty or a message that is not cancelled carries it.
// Every "-" in bid becomes "_" first (the caller's text is changed). Leaves
// the default search alone.
bool bid_used(char* bid);

// The part of `at` before its first "." (all of it when there is none), in a
// static buffer of 50 characters that the next call overwrites.
const char* at_first(const char* at);
