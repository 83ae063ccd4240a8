// A station's message directory (MESSAGES/MSDIR.VRD) as it stands on disk,
// decoded with the store's own record decoder: what the tests and tools
// read back after a run to check what the mailbox left behind.
#pragma once
#include "store/mscb.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct msdir_image {
    bool found = false;        // the file exists
    bool has_header = false;   // it holds at least the whole header record
    mscb header{};             // the header (its number: the last number issued)
    std::vector<mscb> records; // the message records in file order: [i] at byte 128 x (i + 1)
    int64_t torn = 0;          // bytes of a torn record at the end
};

// The directory of the station in `station_dir`.
msdir_image read_msdir(const std::string& station_dir);

// Its message records by number (of two with one number, the later).
std::map<int32_t, mscb> msdir_by_number(const std::string& station_dir);
