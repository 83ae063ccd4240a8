// The user-register tool: commands on a scratch copy of USERS.VRD that
// replaces the register only when the change is written and synced.
#include "tools/users/users_tool.h"

#include "controller/tcp/netusers.h"
#include "controller/tcp/password.h"
#include "core/settings.h"
#include "core/state.h"
#include "platform/ascii.h"
#include "platform/dirsync.h"
#include "platform/file_owner.h"
#include "platform/secret_input.h"
#include "platform/station_lock.h"
#include "program/err_log_instead.h"
#include "session/user_rec.h"
#include "session/users.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// A relative name: the working directory switches between the station and the scratch folder, so
// it names the station's register or the copy depending on where the tool stands.
constexpr const char* register_file = "USERS.VRD";
constexpr const char* work_dir = "USRTOOL.TMP"; // the scratch folder in the station

struct flag_name {
    const char* name;
    uint16_t bit;
};
// The order here is the order flags_text prints the names in; parse_flags matches upper-cased
// words exactly against them.
constexpr flag_name flag_names[] = {
    {"PRIV", UF_PRIV}, {"BBS", UF_BBS}, {"EXPERT", UF_EXPERT}, {"BARRED", UF_BARRED}};
// Bits outside this mask are not dropped: flags_text shows them in hex.
constexpr uint16_t known_flags = UF_PRIV | UF_BBS | UF_EXPERT | UF_BARRED;

// An internal error of the register code (a write or read that failed): the
// tool cannot restart as the mailbox does, so the command stops with it.
struct register_failure {
    std::string text;
};

// Holds references to the caller's output strings; fail appends one prefixed line to err and
// returns the status, so a caller can end with return t.fail(...).
struct tool_run {
    std::string& out;
    std::string& err;
    int fail(int status, const std::string& text) {
        err += "hfmbx-users: " + text + "\n";
        return status;
    }
};

std::string upper(std::string s) {
    for (char& c : s) c = ascii_upper(c);
    return s;
}

// The flags word named by FLAG arguments (PRIV BBS BARRED EXPERT); false
// for a word that names none.
bool parse_flags(const std::vector<std::string>& words, size_t from, uint16_t& bits,
                 std::string& bad) {
    // No words from `from` on leaves bits 0 and returns true, which is how ADD without flags
    // works; a repeated flag only ORs the same bit again.
    bits = 0;
    for (size_t i = from; i < words.size(); ++i) {
        const std::string w = upper(words[i]);
        auto it = std::find_if(std::begin(flag_names), std::end(flag_names),
                               [&](const flag_name& f) { return w == f.name; });
        if (it == std::end(flag_names)) {
            // The word is reported as typed, not upper-cased.
            bad = words[i];
            return false;
        }
        bits |= it->bit;
    }
    return true;
}

std::string flags_text(uint16_t flags) {
    std::string s;
    for (const flag_name& f : flag_names)
        if (flags & f.bit) s += std::string(s.empty() ? "" : " ") + f.name;
    // A word with PRIV and one unknown bit reads "PRIV 0x" followed by that bit in four hex
    // digits.
    if (flags & ~known_flags) {
        char other[16];
        std::snprintf(other, sizeof other, "%s0x%04X", s.empty() ? "" : " ",
                      static_cast<unsigned>(flags & ~known_flags));
        s += other;
    }
    // A word with no bits reads "-", so the LIST column is never blank.
    return s.empty() ? "-" : s;
}

std::string time_text(int64_t t) {
    // Zero or negative seconds read "never"; other times are shown in UTC to the minute with a Z
    // suffix.
    if (t <= 0) return "never";
    std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    gmtime_r(&tt, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%MZ", &tm);
    return text;
}

// The longest call the register keeps in this personality.
size_t call_max() {
    return settings.mars ? 7 : 6;
}

// A call the register can hold as typed: letters and digits only, 4 to 6
// characters (7 in the message-center personality). Empty when it can.
std::string call_fault(const std::string& call) {
    // Length is checked before the characters; the call must already be upper-case, since
    // lower-case letters fail the letters-and-digits test.
    if (call.size() < 4) return "a call needs at least 4 characters";
    if (call.size() > call_max())
        return "the register of this station keeps calls of at most " + std::to_string(call_max()) +
               " characters";
    for (char c : call)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return "a call holds letters and digits only";
    return "";
}

bool find(const std::string& call) {
    // The zero-filled buffer of USER_CALL_SIZE+1 keeps the call terminated even when it is longer;
    // after a true result callers read the record from users.user_rec.
    char c[USER_CALL_SIZE + 1] = {};
    std::strncpy(c, call.c_str(), USER_CALL_SIZE);
    return find_user(c, nullptr) == 1;
}

int list(tool_run& t) {
    char line[96];
    std::snprintf(line, sizeof line, "%-8s %-22s %s\n", "CALL", "FLAGS", "LAST LOGIN");
    t.out += line;
    // The index is sorted by call; find_user reads each record.
    std::vector<std::string> calls;
    // The calls are copied out of the index before any record is read, and the total printed
    // counts every index entry, including those find could not read.
    for (const auto& e : users.user_index) calls.emplace_back(e.call);
    for (const std::string& c : calls) {
        if (!find(c)) continue;
        const user_rec& r = users.user_rec;
        std::snprintf(line, sizeof line, "%-8s %-22s %s\n", r.call, flags_text(r.flags).c_str(),
                      time_text(r.last_login).c_str());
        t.out += line;
    }
    t.out += std::to_string(calls.size()) + (calls.size() == 1 ? " user\n" : " users\n");
    return UT_OK;
}

// The change a command asks for, made on the open copy. Sets `changed`.
struct change {
    std::string cmd;
    std::string call;
    uint16_t bits = 0;
};

// ADD refuses a call already present, registers it, finds it again to load its record and replaces
// its flags; every other command needs the call present. REMOVE only drops the index entry and
// writes nothing here; it reaches the file when run_locked closes the copy as dirty. SET ORs the
// bits in, CLEAR masks them out.
int apply(tool_run& t, const change& c) {
    if (c.cmd == "ADD") {
        if (find(c.call)) return t.fail(UT_REFUSED, c.call + " is already in the register");
        char call[USER_CALL_SIZE + 1] = {}, out[8];
        std::strncpy(call, c.call.c_str(), USER_CALL_SIZE);
        core.now = 0; // not heard yet: the last login reads "never"
        // The 8-byte out buffer is filled by user_register and not read here.
        user_register(call, out);
        if (!find(c.call)) return t.fail(UT_FAILED, "could not add " + c.call);
        users.user_rec.flags = c.bits;
        user_write();
        t.out += "Added " + c.call + " (" + flags_text(c.bits) + ")\n";
        return UT_OK;
    }
    if (!find(c.call)) return t.fail(UT_REFUSED, c.call + " is not in the register");
    if (c.cmd == "REMOVE") {
        auto& ix = users.user_index;
        ix.erase(std::remove_if(ix.begin(), ix.end(),
                                [&](const user_index_entry& e) { return c.call == e.call; }),
                 ix.end());
        t.out += "Removed " + c.call + "\n";
        return UT_OK;
    }
    if (c.cmd == "SET")
        users.user_rec.flags |= c.bits;
    else
        users.user_rec.flags &= static_cast<uint16_t>(~c.bits);
    user_write();
    t.out += c.call + ": " + flags_text(users.user_rec.flags) + "\n";
    return UT_OK;
}

// The copy as written by the register code holds what the change meant.
bool check(const change& c) {
    // Runs on the register read back from disk: REMOVE must leave the call gone; CLEAR needs all
    // named bits clear; SET and ADD need all named bits set, so ADD without flags only needs the
    // call present.
    const bool there = find(c.call);
    if (c.cmd == "REMOVE") return !there;
    if (!there) return false;
    const uint16_t f = users.user_rec.flags;
    if (c.cmd == "CLEAR") return (f & c.bits) == 0;
    return (f & c.bits) == c.bits;
}

// The register of the station (or an empty one) opened as a copy in the
// scratch folder, which becomes the working directory.
bool open_copy(tool_run& t, const fs::path& station) {
    std::error_code ec;
    // Errors are ignored here; a folder that could not be removed makes create_directory fail
    // below.
    fs::remove_all(station / work_dir, ec); // left by a tool that was killed
    if (!fs::create_directory(station / work_dir, ec)) {
        t.fail(UT_FAILED, "cannot create " + (station / work_dir).string() + ": " + ec.message());
        return false;
    }
    // Without a USERS.VRD in the station nothing is copied, and the register opens with no users.
    if (fs::exists(station / register_file) &&
        !fs::copy_file(station / register_file, station / work_dir / register_file, ec)) {
        t.fail(UT_FAILED,
               "cannot read " + (station / register_file).string() + ": " + ec.message());
        return false;
    }
    // From here user_open and every later write act on the copy; users_reset first clears whatever
    // an earlier open left in memory.
    fs::current_path(station / work_dir, ec);
    users_reset();
    user_open();
    return true;
}

// The new register gets the owner and mode of the one it replaces (a first
// register: the station's owner), so that the mailbox, running as its own
// user, can open it after the tool ran as root.
bool give_owner(tool_run& t, const file_owner_rec& station_owner) {
    // Relative to the station, where run_locked stands again when it calls this.
    const std::string fresh = (fs::path(work_dir) / register_file).string();
    file_owner_rec was;
    std::string why;
    // replaces is true when the station already has a USERS.VRD, whose owner and mode the new one
    // then takes.
    const bool replaces = file_owner_of(register_file, was);
    // A first register made by a non-root user already belongs to that user, whom users_tool has
    // checked to be the station's owner.
    if (!replaces && file_user_id() != 0) return true; // the tool's user owns the station
    if (file_give_owner(fresh, replaces ? was : station_owner, replaces, why)) return true;
    t.fail(UT_FAILED, "cannot give the new USERS.VRD the owner of the old one: " + why +
                          "; USERS.VRD is unchanged");
    return false;
}

// passwd and nopasswd: NETUSERS, the network callers' passwords. Neither
// the password nor its hash is ever printed.
int net_password(tool_run& t, const std::string& cmd, const std::vector<std::string>& args,
                 const file_owner_rec& station_owner) {
    if (args.size() != 2) return t.fail(UT_USAGE, args[0] + " takes one call");
    const std::string call = net_call_form(args[1]);
    if (call.empty())
        return t.fail(UT_REFUSED,
                      "refused " + args[1] + ": a call holds 3 to 7 letters and digits");
    std::vector<net_entry> entries;
    std::string why;
    // A missing NETUSERS means no entries yet; the write below creates the file.
    if (fs::exists(NETUSERS_FILE) && !net_file_read(NETUSERS_FILE, entries, why))
        return t.fail(UT_FAILED, why + "; NETUSERS is unchanged");
    auto it = std::find_if(entries.begin(), entries.end(),
                           [&](const net_entry& e) { return e.call == call; });
    if (cmd == "NOPASSWD") {
        if (it == entries.end()) return t.fail(UT_REFUSED, call + " has no network password");
        entries.erase(it);
    } else {
        std::string pw;
        const std::string prompt = "Network password for " + call + ": ";
        if (!users_tool_password(prompt.c_str(), pw, why)) return t.fail(UT_REFUSED, why);
        if (pw.empty()) return t.fail(UT_REFUSED, "an empty password is no password");
        const std::string hash = pw_hash(pw);
        // The typed password is overwritten once hashed; neither it nor the hash goes into out.
        for (char& c : pw) c = 0;
        if (hash.empty()) return t.fail(UT_FAILED, "the password could not be hashed");
        if (it == entries.end())
            entries.push_back({call, hash});
        else
            it->rest = hash;
    }
    // Only a root run passes the station's owner for the written file; otherwise the tool's own
    // user is kept.
    const bool root = file_user_id() == 0;
    if (!net_file_write(NETUSERS_FILE, entries, why, root ? &station_owner : nullptr))
        return t.fail(UT_FAILED, why);
    t.out += cmd == "NOPASSWD" ? call + " can no longer log in over the network\n"
                               : call + " may log in over the network\n";
    return UT_OK;
}

int run_locked(tool_run& t, const fs::path& station, const std::vector<std::string>& args,
               const file_owner_rec& station_owner) {
    // Commands are matched without regard to case.
    const std::string cmd = upper(args[0]);
    if (cmd == "PASSWD" || cmd == "NOPASSWD") return net_password(t, cmd, args, station_owner);
    if (cmd == "LIST") {
        if (args.size() != 1) return t.fail(UT_USAGE, "list takes no arguments");
        // No register means nothing to list: no copy or scratch folder is made.
        if (!fs::exists(station / register_file)) {
            t.out += "No users registered (no USERS.VRD)\n";
            return UT_OK;
        }
        if (!open_copy(t, station)) return UT_FAILED;
        int status = list(t);
        // Not dirty, so closing does not write the copy back.
        users.user_dirty = 0; // the copy is thrown away
        user_close();
        return status;
    }
    change c;
    c.cmd = cmd;
    // ADD may carry flags; SET and CLEAR need at least one, checked below.
    const bool with_flags = cmd == "SET" || cmd == "CLEAR" || cmd == "ADD";
    if (!with_flags && cmd != "REMOVE") return t.fail(UT_USAGE, "unknown command " + args[0]);
    if (args.size() < 2) return t.fail(UT_USAGE, args[0] + " needs a call");
    if ((cmd == "SET" || cmd == "CLEAR") && args.size() < 3)
        return t.fail(UT_USAGE, args[0] + " needs a flag: PRIV, BBS, BARRED or EXPERT");
    if (cmd == "REMOVE" && args.size() != 2) return t.fail(UT_USAGE, "remove takes one call");
    // Upper-cased before the check, so a call typed in lower case is accepted; refusals still
    // quote it as typed.
    c.call = upper(args[1]);
    if (std::string fault = call_fault(c.call); !fault.empty())
        return t.fail(UT_REFUSED, "refused " + args[1] + ": " + fault);
    std::string bad;
    if (with_flags && !parse_flags(args, 2, c.bits, bad))
        return t.fail(UT_USAGE, "unknown flag " + bad + " (PRIV, BBS, BARRED or EXPERT)");

    // Every argument check is done before the scratch folder is touched.
    if (!open_copy(t, station)) return UT_FAILED;
    int status = apply(t, c);
    if (status != UT_OK) {
        users.user_dirty = 0;
        user_close();
        return status;
    }
    // The copy is written out, then reset and reopened so check sees what actually reached the
    // disk rather than what was in memory.
    users.user_dirty = 1; // written anew, sorted, synced, then renamed
    user_close();
    users_reset();
    user_open();
    const bool ok = check(c);
    users.user_dirty = 0;
    user_close();
    // The new register counts as unwritten when the read-back does not show the change or a
    // USRSCR.S$ is left in the scratch folder.
    if (!ok || fs::exists(station / work_dir / "USRSCR.S$"))
        return t.fail(UT_FAILED, "the new register could not be written; USERS.VRD is unchanged");
    std::error_code ec;
    // Back in the station, the relative names below refer to the station's files; the scratch
    // folder lies inside the station, so the rename replaces USERS.VRD in one step rather than
    // copying.
    fs::current_path(station, ec);
    if (!give_owner(t, station_owner)) return UT_FAILED;
    fs::rename(fs::path(work_dir) / register_file, register_file, ec);
    if (ec) return t.fail(UT_FAILED, "cannot replace USERS.VRD: " + ec.message());
    // The folder is synced so the rename itself is kept; failing that, the new register is already
    // in place.
    if (!dos_sync_dir(register_file))
        return t.fail(UT_FAILED, "USERS.VRD replaced, but its folder could not be synced");
    return UT_OK;
}

} // namespace

// A function pointer, so another reader can take the place of read_secret; net_password asks for
// the password through this name.
bool (*users_tool_password)(const char* prompt, std::string& out, std::string& why) = read_secret;

const char* users_tool_usage() {
    return "Usage: hfmbx-users [-d STATION_DIR] COMMAND\n"
           "The user register USERS.VRD of a station directory (default: the current\n"
           "directory), changed only while no mailbox runs there.\n"
           "  list                     the users, their flags and last login (GMT)\n"
           "  set CALL FLAG...         set flags: PRIV, BBS, BARRED, EXPERT\n"
           "  clear CALL FLAG...       clear flags\n"
           "  add CALL [FLAG...]       register a user (with flags)\n"
           "  remove CALL              take a user out of the register\n"
           "  passwd CALL              set the password CALL logs in with over the\n"
           "                           network (NETUSERS; typed without echo, or one\n"
           "                           line of standard input)\n"
           "  nopasswd CALL            CALL can no longer log in over the network\n"
           "Exit status: 0 done, 2 usage, 3 refused, 4 the station is in use,\n"
           "5 not a station directory, 6 a file could not be read or written.\n";
}

int users_tool(const std::string& dir, const std::vector<std::string>& args, std::string& out,
               std::string& err) {
    tool_run t{out, err};
    if (args.empty()) {
        err += users_tool_usage();
        return UT_USAGE;
    }
    std::error_code ec;
    // The caller's working directory is restored at the end; the error check below sees only the
    // result of entering the station.
    const fs::path before = fs::current_path(ec);
    const fs::path station = fs::absolute(dir, ec);
    fs::current_path(station, ec);
    if (ec) return t.fail(UT_NO_STATION, "cannot enter " + dir + ": " + ec.message());

    int status = UT_OK;
    settings_reset();
    long holder = 0;
    // The files the tool writes must stay the station's: it runs as the
    // station's owner, or as root and gives them that owner.
    file_owner_rec owner;
    // The owner of the station folder decides who may run: root, or that user only.
    const bool owner_known = file_owner_of(".", owner);
    const unsigned me = file_user_id();
    // Looked at before station_lock can create the lock file, so that a root run can give a lock
    // file it created the station's owner.
    const bool had_lock = fs::exists(station_lock_file, ec);
    if (!load_config()) {
        status = t.fail(UT_NO_STATION,
                        station.string() + " is not a station directory (no ORBE.CNF or TARN.CNF)");
    } else if (!owner_known || (me != 0 && me != owner.uid)) {
        status = t.fail(UT_REFUSED, "the station " + station.string() + " belongs to user " +
                                        std::to_string(owner.uid) +
                                        ": run hfmbx-users as that user (or as root), so that "
                                        "the files it writes stay the mailbox's");
    } else if (lock_result l = station_lock(&holder); l == LOCK_HELD) {
        status = t.fail(
            UT_LOCKED,
            "the station " + station.string() + " is in use: " +
                (holder ? "process " + std::to_string(holder) : std::string("another program")) +
                " holds " + station_lock_file + ". End the mailbox (Quit) and try again.");
    } else if (l == LOCK_FAILED) {
        status = t.fail(UT_FAILED, std::string("cannot open the lock file ") + station_lock_file);
    } else {
        std::string why;
        if (!had_lock && me == 0) file_give_owner(station_lock_file, owner, false, why);
        // A register error becomes an exception that unwinds out of run_locked; the hook is
        // cleared afterwards so later errors no longer throw.
        err_log_instead = [](const char* text) { throw register_failure{text}; };
        try {
            status = run_locked(t, station, args, owner);
        } catch (const register_failure& f) {
            status = t.fail(UT_FAILED, f.text + "; USERS.VRD is unchanged");
        }
        err_log_instead = nullptr;
        // Cleanup on both paths: the in-memory register is reset, the tool leaves the scratch
        // folder before removing it, and the lock is released last.
        users_reset();
        fs::current_path(station, ec);
        fs::remove_all(station / work_dir, ec);
        station_unlock();
    }
    fs::current_path(before, ec);
    return status;
}
