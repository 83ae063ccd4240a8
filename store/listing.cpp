// List lines and the lists built from them.
#include "store/listing.h"

#include "core/fields.h"
#include "core/state.h"
#include "platform/timefmt.h"
#include "store/msgfile.h"
#include "store/search.h"

#include <cstdio>
#include <cstring>

const char* const list_header = "  Msg TS  Size To     At     From   Filed(Z)  Subject\r\n";

namespace {

constexpr int line_max = 79;

char type_code(uint16_t f) {
    char c = ' ';
    if (f & MS_PRIVATE) c = 'P';
    if (f & MS_BULLETIN) c = 'B';
    if (f & MS_TRAFFIC) c = 'T';
    if (f & MS_HELP) c = 'H';
    return c;
}

char status_code(uint16_t f) {
    char c = ' ';
    if (f & MS_PENDING) c = 'N';
    if (f & MS_FORWARDED) c = 'Y';
    if (f & MS_REJECTED) c = '*';
    if (f & MS_STATIC) c = ' ';
    if (f & MS_KMARK) c = 'K';
    if (f & MS_CANCELLED) c = 'X';
    return c;
}

// The `at` column: the three characters after the first "." become dots
// (the text grows with dots when it ends sooner), then 7 characters.
void short_at(const char* at, char out[8]) {
    char buf[MSCB_AT + 4];
    copy_cut(buf, at, MSCB_AT);
    if (char* dot = std::strchr(buf, '.')) {
        size_t len = std::strlen(buf);
        size_t from = static_cast<size_t>(dot - buf) + 1;
        for (size_t i = from; i < from + 3; ++i) buf[i] = '.';
        if (len < from + 3) buf[from + 3] = 0;
    }
    copy_cut(out, buf, 8);
}

} // namespace

const char* list_line(const mscb& m) {
    static char line[line_max + 3];
    char at7[8];
    short_at(m.at, at7);
    std::tm g = gmt_tm(m.filed);
    char full[256];
    std::snprintf(full, sizeof full, "%5ld %c%c %5lu %-7s%-7s%-7s%02d%02d/%02d%02d %s",
                  static_cast<long>(m.number), type_code(m.flags), status_code(m.flags),
                  static_cast<unsigned long>(m.size), m.to, at7, m.from, g.tm_mon + 1, g.tm_mday,
                  g.tm_hour, g.tm_min, msg_subject(m.number));
    full[line_max] = 0;
    if ((m.flags & (MS_PRIVATE | MS_TRAFFIC)) && (m.flags & MS_PENDING)) {
        if (m.filed + 86400 < core.now) full[7] = '+';
        if (m.filed + 172800 < core.now) full[8] = '+';
    }
    size_t n = std::strlen(full);
    std::memcpy(line, full, n);
    std::memcpy(line + n, "\r\n", 3);
    return line;
}

bool may_see(const mscb& m, const char* call, bool privileged) {
    return privileged || !(m.flags & MS_PRIVATE) || std::strcmp(m.to, call) == 0 ||
           std::strcmp(m.from, call) == 0;
}

int32_t count_waiting(const char* call) {
    int32_t n = 0;
    constexpr uint16_t mask = MS_CHANNELS | MS_PENDING | MS_PRIVATE | MS_TRAFFIC;
    mscb_search s;
    for (mscb* m = search_start(s, FM_TO, mask, 0, call, false); m; m = search_next(s))
        if (!(m->flags & MS_KMARK)) ++n;
    return n;
}

bool list_to_file(FILE* f, uint16_t options, uint16_t mask, int32_t min_number, const char* text,
                  const char* call, bool privileged) {
    // The search itself passes over what the caller may not see (may_see's
    // rule on the raw record), so the records of others are never decoded.
    mscb_search s;
    mscb* m = search_start(s, options, mask, min_number, text, true,
                           call && *call && !privileged ? call : nullptr);
    bool headed = false;
    for (; m; m = search_next(s)) {
        if (!headed) std::fputs(list_header, f);
        headed = true;
        std::fputs(list_line(*m), f);
    }
    // Records that match but that the caller may not see leave the list
    // empty; only a search that matched nothing at all says so.
    if (!headed && !s.hidden) std::fputs("None Found\r\n", f);
    const bool whole = std::fflush(f) == 0 && !std::ferror(f);
    std::rewind(f);
    return whole;
}
