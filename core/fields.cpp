// Field splitter and small text helpers.
#include "core/fields.h"

#include <cstring>

void parse_fields(const char* line, parsed_line& result, const char* delims) {
    result.count = 0;
    // Every field is cleared, so fields past count read as empty.
    for (auto& f : result.field) f[0] = 0;
    if (!line) return;
    const char* p = line;
    while (*p) {
        while (*p && std::strchr(delims, *p)) ++p;
        if (!*p) break;
        const char* start = p;
        while (*p && !std::strchr(delims, *p)) ++p;
        size_t len = static_cast<size_t>(p - start);
        // A token of 40 characters or more, or a ninth token, stops the split. The fields already
        // found are kept.
        if (len >= PF_FIELD_SIZE || result.count >= PF_MAX_FIELDS) break;
        char* out = result.field[result.count++];
        for (size_t i = 0; i < len; ++i) out[i] = ascii_upper(start[i]);
        out[len] = 0;
    }
}

void replace_char(char* text, char from, char to) {
    if (!text || from == to) return;
    for (char* p = text; *p; ++p)
        if (*p == from) *p = to;
}

void copy_cut(char* dst, const char* src, int size) {
    // A size of 0 or less writes nothing. A null src yields an empty string.
    if (size <= 0) return;
    int i = 0;
    if (src)
        for (; i < size - 1 && src[i]; ++i) dst[i] = src[i];
    dst[i] = 0;
}
