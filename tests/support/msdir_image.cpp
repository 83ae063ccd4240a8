// A station's message directory read back (see msdir_image.h).
#include "tests/support/msdir_image.h"

#include <fstream>
#include <iterator>

msdir_image read_msdir(const std::string& station_dir) {
    msdir_image d;
    std::ifstream in(station_dir + "/MESSAGES/MSDIR.VRD", std::ios::binary);
    // The file is marked found if it opened at all, even when it turns out too short to hold a
    // header.
    d.found = static_cast<bool>(in);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Shorter than one record: no header, no records, and torn stays 0.
    if (bytes.size() < MSCB_SIZE) return d;
    auto at = [&](size_t pos) { return reinterpret_cast<const uint8_t*>(bytes.data() + pos); };
    d.has_header = true;
    mscb_decode(at(0), d.header);
    // Only whole records are decoded; a partial tail is counted in torn. With 3 × MSCB_SIZE + 5
    // bytes, the header and two records are decoded and torn is 5.
    for (size_t pos = MSCB_SIZE; pos + MSCB_SIZE <= bytes.size(); pos += MSCB_SIZE) {
        d.records.emplace_back();
        mscb_decode(at(pos), d.records.back());
    }
    d.torn = static_cast<int64_t>(bytes.size() % MSCB_SIZE);
    return d;
}

std::map<int32_t, mscb> msdir_by_number(const std::string& station_dir) {
    std::map<int32_t, mscb> v;
    // When two records share a number, the later one in the file overwrites the earlier in the
    // map.
    for (const mscb& m : read_msdir(station_dir).records) v[m.number] = m;
    return v;
}
