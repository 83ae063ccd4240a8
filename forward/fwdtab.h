// The forwarding table FORWARD.VRD and the routing rule that decides which
// pending messages go to which neighbouring mailbox.
//
// File: one entry a line, "KEY DESTINATIONS". Lines of 6 characters or fewer
// and lines starting with "." are ignored. The key (cut to 14 characters) is
// a call or address component, optionally ending in "*" (prefix match),
// digits (ZIP codes of traffic messages, compared with wildcards), or a "#"
// designator joined to the next component ("#NENG.CT", matched exactly). The
// destinations are the rest of the line: the calls of the neighbours that
// take this traffic. The first matching entry decides.
#pragma once
#include "forward/list.h"

#include <cstdint>
#include <memory>
#include <string>

constexpr int FWD_KEY_SIZE = 15; // 14 characters and the terminating 0

struct FwdEntry : ListItem {
    char key[FWD_KEY_SIZE] = {};
    std::string dest; // empty when the line has no blank after its key
    // An upper-cased table line: the key up to its first blank (or tab).
    explicit FwdEntry(const char* line);
};

struct FwdTable : List {
    int16_t loaded = 0; // at least one entry was read
};

// Loads a table; a file that cannot be opened gives an empty table. Lines are
// read whole however long (only the key is cut).
std::unique_ptr<FwdTable> fwdtab_load(const char* dos_name);

// Exact comparison when !wildcard and the key is not all digits; otherwise
// position by position over at most 14 characters, "*" in the entry matching
// the rest. Equal keys of 14 characters match; a longer key never does.
bool entry_match(const FwdEntry& e, const char* key, bool wildcard);
FwdEntry* fwdtab_find(FwdTable& t, const char* key, bool wildcard);

// Does a message to `to` at `at` go to `neighbour`? The three texts are
// upper-cased in place. `at` may be null.
bool route_ok(FwdTable& t, char* to, char* at, char* neighbour);
