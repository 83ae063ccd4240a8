// find_mscb over the default search, and the queries built on searches.
#include "store/find.h"

#include "core/fields.h"
#include "store/search.h"
#include "store/store_state.h"

// With `options` set, find_mscb starts a new search in the shared store.find. With options 0 it
// continues that same search, direction taken from `backwards`, so a start must come before any
// continuation.
mscb* find_mscb(uint16_t options, uint16_t mask, int32_t min_number, const char* text,
                bool backwards) {
    mscb_search& s = store.find;
    if (options) return search_start(s, options, mask, min_number, text, backwards);
    s.backwards = backwards;
    return search_next(s);
}

// A null or empty bid counts as used. Dashes become underscores in the caller's buffer, and the
// search uses its own state, so store.find is left alone.
bool bid_used(char* bid) {
    if (!bid || !*bid) return true;
    replace_char(bid, '-', '_');
    mscb_search s;
    return search_start(s, FM_BID, 0xFFFF, 0, bid, false) != nullptr;
}

// Returns the text before the first '.', at most 49 characters, in a static buffer that the next
// call overwrites; a null `at` gives "".
const char* at_first(const char* at) {
    static char first[50];
    int i = 0;
    if (at)
        for (; i < 49 && at[i] && at[i] != '.'; ++i) first[i] = at[i];
    first[i] = 0;
    return first;
}
