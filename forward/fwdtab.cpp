// FORWARD.VRD: loading, key comparison, routing.
#include "forward/fwdtab.h"

#include "core/fields.h"
#include "core/settings.h"
#include "platform/dosfile.h"
#include "platform/textline.h"

#include <cstring>

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

bool digits_only(const char* s) {
    for (; *s; ++s)
        if (*s < '0' || *s > '9') return false;
    return true;
}

// The neighbour is one of the entry's blank-separated calls.
bool dest_has(const FwdEntry* e, const char* neighbour) {
    if (!e) return false;
    const size_t len = std::strlen(neighbour);
    for (const char* p = e->dest.c_str(); *p;) {
        while (is_blank(*p)) ++p;
        const char* end = p;
        while (*end && !is_blank(*end)) ++end;
        if (static_cast<size_t>(end - p) == len && std::strncmp(p, neighbour, len) == 0)
            return true;
        p = end;
    }
    return false;
}

} // namespace

FwdEntry::FwdEntry(const char* line) {
    const char* p = line;
    while (*p && !is_blank(*p)) ++p;
    size_t n = static_cast<size_t>(p - line);
    if (n > FWD_KEY_SIZE - 1) n = FWD_KEY_SIZE - 1;
    std::memcpy(key, line, n);
    key[n] = 0;
    if (*p) dest = p + 1;
}

std::unique_ptr<FwdTable> fwdtab_load(const char* dos_name) {
    auto t = std::make_unique<FwdTable>();
    FILE* fp = dos_fopen_nocase(dos_name, "r");
    if (!fp) return t;
    std::string line;
    while (read_text_line(fp, line)) {
        upcase(line.data());
        if (line.size() <= 6 || line[0] == '.') continue;
        list_append(*t, std::make_unique<FwdEntry>(line.c_str()));
        t->loaded = 1;
    }
    std::fclose(fp);
    list_first(*t);
    return t;
}

bool entry_match(const FwdEntry& e, const char* key, bool wildcard) {
    if (!wildcard && !digits_only(key)) return std::strcmp(e.key, key) == 0;
    // Entry keys hold at most 14 characters, so position 14 only tells
    // whether both keys end there: equal 14-character keys match, a longer
    // key never matches an entry that was cut.
    for (int i = 0; i < FWD_KEY_SIZE; ++i) {
        char ec = e.key[i], kc = key[i];
        if (!ec && !kc) return true;
        if (!ec || !kc) return false;
        if (ec == '*') return true;
        if (ec != kc) return false;
    }
    return false;
}

FwdEntry* fwdtab_find(FwdTable& t, const char* key, bool wildcard) {
    // The table holds FwdEntry items only (fwdtab_load).
    for (ListItem* i = list_first(t); i; i = list_next(t)) {
        auto* e = static_cast<FwdEntry*>(i);
        if (entry_match(*e, key, wildcard)) return e;
    }
    return nullptr;
}

bool route_ok(FwdTable& t, char* to, char* at, char* neighbour) {
    if (!to || !to[0] || !neighbour || !neighbour[0]) return false;
    upcase(to);
    upcase(at);
    upcase(neighbour);
    // Messages for this station are never forwarded.
    if (std::strcmp(to, settings.mycall) == 0) return false;
    if (std::strcmp(to, neighbour) == 0) return true;
    // An entry for the addressee without this neighbour is not decisive: the
    // address decides.
    if (dest_has(fwdtab_find(t, to, false), neighbour)) return true;
    if (!at || !at[0]) return false;
    parsed_line parts;
    parse_fields(at, parts, ".");
    for (int i = 0; i < parts.count; ++i) {
        const char* comp = parts.field[i];
        if (comp[0] == '#') {
            // A region designator with its area is final either way.
            std::string key =
                std::string(comp) + "." + (i + 1 < parts.count ? parts.field[i + 1] : "");
            return dest_has(fwdtab_find(t, key.c_str(), false), neighbour);
        }
        if (FwdEntry* e = fwdtab_find(t, comp, true)) return dest_has(e, neighbour);
    }
    return false;
}
