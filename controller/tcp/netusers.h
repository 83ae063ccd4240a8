// NETUSERS and NETPARTNERS, the network program's two secret files in the
// station directory, one entry a line, fields separated by blanks:
//
//   NETUSERS     CALL HASH                 the callers who may log in over the
//                                          network, each with its password hash
//   NETPARTNERS  CALL HOST:PORT PASSWORD   the stations this one calls to
//                                          forward, with the password it proves
//                                          its own call with there
//
// Both are readable and writable by the station's user alone: the program
// refuses to use one that others may read. Lines that are empty or start
// with "#" are comments; a call is kept upper-cased, at most 7 characters.
#pragma once
#include <string>
#include <vector>

constexpr const char* NETUSERS_FILE = "NETUSERS";
constexpr const char* NETPARTNERS_FILE = "NETPARTNERS";

struct net_entry {
    std::string call;
    std::string rest; // the hash, or "HOST:PORT PASSWORD"
};

// The entries of `path`; false when it cannot be read (`why` says so) or may
// be read by others.
bool net_file_read(const std::string& path, std::vector<net_entry>& out, std::string& why);
// The entry of `call`, or null.
const net_entry* net_file_find(const std::vector<net_entry>& entries, const std::string& call);
// Writes the entries to `path` as the register is written: a scratch copy
// with mode 0600, synced, renamed over the file, the folder synced. On a
// failure the old file stays whole and `why` says what went wrong.
// With `owner`, the new file gets that owner before it replaces the old one
// (a tool run by root writes it for the station's user).
struct file_owner_rec;
bool net_file_write(const std::string& path, const std::vector<net_entry>& entries,
                    std::string& why, const file_owner_rec* owner = nullptr);
// A call as the files keep it: upper case, letters and digits, 3 to 7 of them;
// empty when `text` is no call.
std::string net_call_form(const std::string& text);
