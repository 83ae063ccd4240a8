// The directory search: the filter tested on the raw record bytes, so that
// records that are skipped are never decoded. While message numbers are in
// order (the usual case; see store.sorted) a lookup by number starts at the
// first record at or above the number, and a backwards walk with a minimum
// number stops below it: the same records come back as from a walk over
// every record.
#include "store/search.h"

#include "core/fields.h"
#include "store/store_state.h"

#include <cstring>

namespace {

// The raw text field at r + off (cut at width - 1) equals text, ignoring case.
bool raw_equal_nocase(const uint8_t* r, int off, int width, const char* text) {
    int i = 0;
    for (; i < width - 1 && r[off + i]; ++i)
        if (!text[i] || ascii_upper(static_cast<char>(r[off + i])) != ascii_upper(text[i]))
            return false;
    return text[i] == 0;
}

// The raw text field at r + off (cut at width - 1) is text, case and all.
bool raw_equal(const uint8_t* r, int off, int width, const char* text) {
    int i = 0;
    for (; i < width - 1 && r[off + i]; ++i)
        if (static_cast<char>(r[off + i]) != text[i]) return false;
    return text[i] == 0;
}

bool raw_contains(const uint8_t* r, int off, int width, const char* text) {
    char field[64];
    int i = 0;
    for (; i < width - 1 && r[off + i]; ++i) field[i] = static_cast<char>(r[off + i]);
    field[i] = 0;
    return std::strstr(field, text) != nullptr;
}

bool passes(const uint8_t* r, const find_filter& f, bool& below_min, bool& hidden) {
    uint16_t flags = mscb_raw_flags(r);
    uint16_t common = f.mask & flags;
    below_min = false;
    hidden = false;
    if (!(common & MS_CHANNELS)) return false;
    if (!(common & MS_STATUS) && !(f.mask & MS_HELP) && !(flags & MS_CANCELLED)) return false;
    if (!(common & MS_TYPES)) return false;
    if ((flags & MS_CANCELLED) && !(f.options & FM_CANCELLED)) return false;
    if ((f.options & FM_MINNUM) && mscb_raw_i32(r, MO_NUMBER) < f.min_number) {
        below_min = true;
        return false;
    }
    if ((f.options & FM_BID) && !raw_equal_nocase(r, MO_BID, MSCB_BID, f.text)) return false;
    if ((f.options & FM_TO) && !raw_equal_nocase(r, MO_TO, MSCB_CALL, f.text)) return false;
    if ((f.options & FM_AT) && !raw_contains(r, MO_AT, MSCB_AT, f.text)) return false;
    if ((f.options & FM_FROM) && !raw_equal_nocase(r, MO_FROM, MSCB_CALL, f.text)) return false;
    if ((f.options & FM_BBS) && !raw_equal_nocase(r, MO_ORIG_BBS, MSCB_CALL, f.text)) return false;
    if (f.seen_by[0] && (flags & MS_PRIVATE) && !raw_equal(r, MO_TO, MSCB_CALL, f.seen_by) &&
        !raw_equal(r, MO_FROM, MSCB_CALL, f.seen_by)) {
        hidden = true;
        return false;
    }
    return true;
}

// The first record index whose number is at least n (numbers in order).
int32_t first_at_least(int32_t n) {
    int32_t lo = 1, hi = dir_whole_records();
    while (lo < hi) {
        int32_t mid = lo + (hi - lo) / 2;
        uint8_t head[MO_NUMBER + 4];
        if (!dir_read_one(mid, head, MO_NUMBER + 4)) return 1; // unreadable: walk it all
        if (mscb_raw_i32(head, MO_NUMBER) < n)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

} // namespace

void search_begin(mscb_search& s, uint16_t options, uint16_t mask, int32_t min_number,
                  const char* text, bool backwards, const char* seen_by) {
    find_filter& f = s.filter;
    f.options = options;
    f.mask = mask;
    f.min_number = min_number;
    copy_cut(f.text, text ? text : "", sizeof f.text);
    copy_cut(f.seen_by, seen_by ? seen_by : "", sizeof f.seen_by);
    s.backwards = backwards;
    s.hidden = 0;
    s.generation = store.generation;
    s.ahead = dir_readahead{};
    if (backwards)
        s.next = dir_whole_records() - 1;
    else
        s.next = (options & FM_MINNUM) && store.sorted ? first_at_least(min_number) : 1;
}

mscb* search_start(mscb_search& s, uint16_t options, uint16_t mask, int32_t min_number,
                   const char* text, bool backwards, const char* seen_by) {
    search_begin(s, options, mask, min_number, text, backwards, seen_by);
    return search_next(s);
}

const uint8_t* search_next_raw(mscb_search& s, int32_t& index) {
    if (s.generation != store.generation) s.next = 0;
    const bool backwards = s.backwards;
    const int step = backwards ? -1 : 1;
    while (s.next > 0) {
        int32_t span;
        const uint8_t* r = dir_read_span(s.next, backwards, s.ahead, span);
        if (!r) {
            if (backwards) { // the file shrank under the walk
                --s.next;
                continue;
            }
            s.next = 0; // forwards: the end of the file
            return nullptr;
        }
        // The rest of the block in the walk's direction, without another read.
        for (; span > 0; --span, r += step * MSCB_SIZE) {
            const int32_t at = s.next;
            s.next += step;
            bool below_min, hidden;
            if (passes(r, s.filter, below_min, hidden)) {
                index = at;
                return r;
            }
            if (hidden) ++s.hidden;
            if (below_min && backwards && store.sorted) { // all earlier are lower
                s.next = 0;
                return nullptr;
            }
        }
    }
    return nullptr;
}

mscb* search_next(mscb_search& s) {
    int32_t index;
    const uint8_t* r = search_next_raw(s, index);
    if (!r) return nullptr;
    mscb_decode(r, s.rec);
    s.rec.dir_pos = index * MSCB_SIZE;
    return &s.rec;
}
