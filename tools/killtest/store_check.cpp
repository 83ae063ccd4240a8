// The store checks after a kill (see store_check.h).
#include "store_check.h"

#include "session/user_rec.h"
#include "store/mscb.h"
#include "tests/support/msdir_image.h"

#include <fstream>
#include <iterator>

namespace {

// found says whether the file could be opened; a missing file yields an empty string.
std::string read_file(const std::string& path, bool& found) {
    std::ifstream in(path, std::ios::binary);
    found = static_cast<bool>(in);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace

std::vector<std::string> check_store(const std::string& dir,
                                     const std::map<int32_t, std::string>& acked,
                                     const std::set<std::string>& users, store_figures& f) {
    std::vector<std::string> bad;
    // The figures are reset so no values from an earlier check remain.
    f = {};
    const msdir_image d = read_msdir(dir);
    if (!d.found) bad.push_back("MESSAGES/MSDIR.VRD is missing");
    if (d.found && !d.has_header) bad.push_back("MSDIR.VRD has no whole header");
    std::map<int32_t, mscb> by_number;
    if (d.has_header) {
        f.header = d.header.number;
        f.torn_dir = d.torn;
        for (size_t i = 0; i < d.records.size(); ++i) {
            const mscb& m = d.records[i];
            // The header takes the first record's space, so record i lies at (i + 1) * MSCB_SIZE,
            // and the first record lies at MSCB_SIZE.
            const size_t at = (i + 1) * MSCB_SIZE;
            ++f.records;
            if (m.flags & MS_CANCELLED) ++f.cancelled;
            const std::string where =
                "record at " + std::to_string(at) + " (message " + std::to_string(m.number) + ")";
            if (m.dir_pos != static_cast<int32_t>(at))
                bad.push_back(where + ": dir_pos " + std::to_string(m.dir_pos));
            if (m.number <= 0) bad.push_back(where + ": number not above 0");
            // For a duplicate number, the first record stays in by_number and the later one is
            // only reported.
            if (!by_number.emplace(m.number, m).second)
                bad.push_back("message " + std::to_string(m.number) + " is on two records");
            if (m.number > d.header.number)
                bad.push_back(where + ": above the header's last number " +
                              std::to_string(d.header.number));
        }
    }
    bool found = false;
    // An acknowledged message missing from the directory passes when its file is under ARCHIVE/,
    // and is counted in archived.
    for (const auto& [n, token] : acked) {
        const std::string name = std::to_string(n);
        const auto r = by_number.find(n);
        if (r == by_number.end()) {
            bool archived = false;
            read_file(dir + "/ARCHIVE/" + name, archived);
            if (archived) {
                ++f.archived;
                continue;
            }
            bad.push_back("acknowledged message " + name + " is not listed");
            continue;
        }
        const mscb& m = r->second;
        if (m.flags & MS_CANCELLED) bad.push_back("acknowledged message " + name + " is cancelled");
        bool there = false;
        const std::string text = read_file(dir + "/MESSAGES/" + name, there);
        if (!there) {
            bad.push_back("acknowledged message " + name + ": MESSAGES/" + name + " is missing");
            continue;
        }
        // The message file must be exactly the size its record gives.
        if (text.size() != m.size)
            bad.push_back("acknowledged message " + name + ": record size " +
                          std::to_string(m.size) + ", file " + std::to_string(text.size()));
        // The text must begin with the token; an empty token accepts any text.
        if (!token.empty() && text.compare(0, token.size(), token) != 0)
            bad.push_back("acknowledged message " + name + ": subject is not " + token);
    }

    const std::string u = read_file(dir + "/USERS.VRD", found);
    if (!found) bad.push_back("USERS.VRD is missing");
    // Bytes left after the last whole record count as torn: a file two and a half records long
    // gives half a record.
    f.torn_users = static_cast<int64_t>(u.size() % USER_REC_SIZE);
    std::set<std::string> calls;
    // Only whole records are decoded, and slots whose call is not in use are skipped.
    for (size_t at = 0; at + USER_REC_SIZE <= u.size(); at += USER_REC_SIZE) {
        user_rec r;
        user_decode(reinterpret_cast<const unsigned char*>(u.data() + at), r);
        if (!user_call_used(r.call)) continue;
        ++f.users;
        if (!calls.insert(r.call).second)
            bad.push_back(std::string("user ") + r.call + " is on two records");
    }
    // Each expected call must appear on some record that is in use.
    for (const std::string& call : users)
        if (!calls.count(call)) bad.push_back("registered user " + call + " is lost");
    return bad;
}
