// Reading and writing NETUSERS and NETPARTNERS.
#include "controller/tcp/netusers.h"

#include "platform/dosfile.h"
#include "platform/file_owner.h"
#include "platform/private_file.h"

#include <cstdio>
#include <cstring>

namespace {
// fgets keeps at most line_max - 1 characters; longer lines are dropped by the skip below.
constexpr size_t line_max = 512; // a hash string is about 100 characters
}

std::string net_call_form(const std::string& text) {
    std::string call;
    for (char c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        // Any character that is not a letter or digit rejects the whole text.
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return {};
        call += c;
    }
    // Only 3 to 7 characters count: "n0call" gives "N0CALL", while "AB" or an empty word gives "".
    return call.size() >= 3 && call.size() <= 7 ? call : std::string();
}

bool net_file_read(const std::string& path, std::vector<net_entry>& out, std::string& why) {
    // Cleared first, so a failed read leaves out empty.
    out.clear();
    if (!private_check(path, why)) return false;
    FILE* fp = dos_fopen(path.c_str(), "rb");
    if (!fp) {
        why = "cannot open " + path;
        return false;
    }
    char line[line_max];
    while (std::fgets(line, sizeof line, fp)) {
        const size_t n = std::strlen(line);
        const bool whole = n > 0 && line[n - 1] == '\n';
        // A last line without a newline at end of file is kept; an over-long one has its remainder
        // read up to the newline.
        if (!whole && !std::feof(fp)) { // an over-long line is skipped whole
            int c;
            while ((c = std::fgetc(fp)) != EOF && c != '\n') {
            }
            continue;
        }
        char* p = line;
        while (*p == ' ' || *p == '\t') ++p;
        if (*p == '#') continue;
        char* end = p + std::strcspn(p, " \t\r\n");
        std::string call = net_call_form(std::string(p, end));
        // Lines whose first word is not a call sign, blank lines included, are skipped without
        // notice.
        if (call.empty()) continue;
        p = end + std::strspn(end, " \t");
        // Example: "w1aw  key abc \r\n" gives call "W1AW" and rest "key abc".
        std::string rest(p, std::strcspn(p, "\r\n"));
        while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.pop_back();
        out.push_back({call, rest});
    }
    std::fclose(fp);
    return true;
}

const net_entry* net_file_find(const std::vector<net_entry>& entries, const std::string& call) {
    for (const net_entry& e : entries)
        if (e.call == call) return &e;
    return nullptr;
}

bool net_file_write(const std::string& path, const std::vector<net_entry>& entries,
                    std::string& why, const file_owner_rec* owner) {
    // Everything goes to a scratch file that is renamed over path, so a failure before the rename
    // leaves path unchanged.
    const std::string scratch = path + ".NEW";
    FILE* fp = private_create(scratch);
    if (!fp) {
        why = "cannot create " + scratch;
        return false;
    }
    bool ok = true;
    for (const net_entry& e : entries)
        ok = ok && std::fprintf(fp, "%s %s\n", e.call.c_str(), e.rest.c_str()) > 0;
    // Commit and close run even after a failed write, because each call comes before "&& ok".
    ok = file_commit(fp) && ok;
    ok = std::fclose(fp) == 0 && ok;
    if (!ok) {
        dos_remove(scratch.c_str());
        why = "cannot write " + scratch + "; " + path + " is unchanged";
        return false;
    }
    if (owner && !file_give_owner(scratch, *owner, false, why)) {
        dos_remove(scratch.c_str());
        why = "cannot give " + scratch + " the station's owner: " + why + "; " + path +
              " is unchanged";
        return false;
    }
    const entry_change ch = dos_rename_entry(scratch.c_str(), path.c_str());
    if (ch == entry_change::failed) {
        dos_remove(scratch.c_str());
        why = "cannot replace " + path + "; it is unchanged";
        return false;
    }
    // Here path is already replaced, yet false is returned.
    if (ch != entry_change::synced) {
        why = path + " replaced, but its folder could not be synced";
        return false;
    }
    return true;
}
