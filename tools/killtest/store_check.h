// The checks after a kill: a station directory's MSDIR.VRD and USERS.VRD
// read through the mailbox's own record decoders, against what the callers
// and the partner were told.
#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

struct store_figures {
    int32_t records = 0;   // message records
    int32_t cancelled = 0; // of them cancelled (unfinished or withdrawn)
    int32_t header = 0;    // the last number issued, from the header
    int32_t users = 0;     // user records in use
    int64_t torn_dir = 0;  // bytes of a torn record at the end of MSDIR.VRD
    int64_t torn_users = 0;
    int32_t archived = 0; // acknowledged messages found only in ARCHIVE/
};

// What must hold in the station directory `dir`: every message in `acked`
// (number -> the token its subject begins with; empty: any subject) listed,
// not cancelled, its file there with the record's size; no number on two
// records, every record at its place, the header not behind any record;
// every call of `users` registered once. Returns what does not hold, one
// line each.
std::vector<std::string> check_store(const std::string& dir,
                                     const std::map<int32_t, std::string>& acked,
                                     const std::set<std::string>& users, store_figures& f);
