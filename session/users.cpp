// The user register USERS.VRD and its sorted index.
#include "session/users.h"

#include "core/fatal.h"
#include "core/fields.h"
#include "core/settings.h"
#include "core/state.h"
#include "platform/dosfile.h"
#include "platform/process.h"
#include "store/msdir.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

users_state users;

namespace {

constexpr const char* users_file = "USERS.VRD";
constexpr const char* scratch_file = "USRSCR.S$";

bool call_less(const user_index_entry& a, const char* call) {
    return std::strcmp(a.call, call) < 0;
}

bool entry_less(const user_index_entry& a, const user_index_entry& b) {
    return call_less(a, b.call);
}

// The call's 8 bytes as one number in byte order: for calls with zeros
// after their end, comparing keys is comparing the calls as strcmp does.
uint64_t call_key(const user_index_entry& e) {
    static_assert(sizeof e.call == 8);
    uint64_t k = 0;
    for (int i = 0; i < 8; ++i) k = k << 8 | static_cast<unsigned char>(e.call[i]);
    return k;
}

// Index of the first entry for `call`, or -1.
long index_find(const char* call) {
    auto& ix = users.user_index;
    auto it = std::lower_bound(ix.begin(), ix.end(), call, call_less);
    if (it == ix.end() || std::strcmp(it->call, call) != 0) return -1;
    return it - ix.begin();
}

bool read_at(int64_t pos, unsigned char raw[USER_REC_SIZE]) {
    return dos_read_at(users.users_fp, raw, USER_REC_SIZE, pos) == USER_REC_SIZE;
}

bool write_at(int64_t pos, const user_rec& r) {
    unsigned char raw[USER_REC_SIZE];
    user_encode(r, raw);
    FILE* fp = users.users_fp;
    if (!fp) return false;
    // The error of an earlier write (a disk full for a moment) must not make
    // every later write report failure.
    std::clearerr(fp);
    return std::fseek(fp, static_cast<long>(pos), SEEK_SET) == 0 &&
           std::fwrite(raw, 1, USER_REC_SIZE, fp) == USER_REC_SIZE && file_commit(fp);
}

// The call given UF_PRIV by the PRIVCALL setting, compared as the register
// stores calls in this personality.
bool is_privcall(const char* call) {
    if (!settings.privcall[0]) return false;
    char p[sizeof settings.privcall];
    copy_cut(p, settings.privcall, sizeof p);
    size_t cut = settings.mars ? 7 : 6;
    if (std::strlen(p) > cut) p[cut] = 0;
    return std::strcmp(p, call) == 0;
}

uint16_t flags_seen(const user_rec& r) {
    return static_cast<uint16_t>(r.flags | (is_privcall(r.call) ? UF_PRIV : 0));
}

// A call of any length copied into a buffer that find_user may cut.
struct call_copy {
    char text[64];
    explicit call_copy(const char* call) { copy_cut(text, call, sizeof text); }
};

} // namespace

void users_reset() {
    if (users.users_fp) std::fclose(users.users_fp);
    users = users_state{};
}

int32_t user_count() {
    return static_cast<int32_t>(users.user_index.size());
}

void user_open() {
    if (users.users_fp) return;
    errno = 0;
    FILE* fp = dos_fopen(users_file, "r+b");
    if (!fp) {
        // Create only a register that does not exist: never truncate one that
        // merely could not be opened.
        if (errno != ENOENT) fatal_error("Cannot open USERS.VRD in user_open()");
        fp = dos_fopen(users_file, "w+b");
        if (!fp) fatal_error("Cannot create USERS.VRD in user_open()");
    }
    users.users_fp = fp;
    users.user_index.clear();
    users.user_dirty = 0;
    users.user_pos = -1;
    users.user_rec = user_rec{};

    // Read a block at a time and indexed as it comes: the register is never
    // held in memory whole (a hundred thousand users are 2 MB).
    unsigned char chunk[USER_REC_SIZE * 512];
    std::fseek(fp, 0, SEEK_END);
    const long size = std::ftell(fp);
    if (size > 0) users.user_index.reserve(static_cast<size_t>(size) / USER_REC_SIZE + 64);
    std::fseek(fp, 0, SEEK_SET);
    size_t total = 0;
    while (size_t n = std::fread(chunk, 1, sizeof chunk, fp)) {
        for (size_t off = 0; off + USER_REC_SIZE <= n; off += USER_REC_SIZE) {
            user_rec r;
            user_decode(chunk + off, r);
            const int64_t pos = static_cast<int64_t>(total + off);
            if (!user_call_used(r.call)) {
                users.user_dirty = 1;
                continue;
            }
            user_index_entry e{}; // zero after the call: call_key below relies on it
            copy_cut(e.call, r.call, USER_CALL_SIZE);
            e.pos = pos;
            users.user_index.push_back(e);
        }
        total += n;
    }
    // A register read only in part would lose the unread users at the rewrite.
    if (std::ferror(fp)) fatal_error("Cannot read USERS.VRD in user_open()");
    // A torn record at the end is dropped; the next new user goes on the
    // record boundary and the rewrite leaves the fragment out. (fread comes
    // back short only at the end, so only the last block can hold one.)
    if (total % USER_REC_SIZE) users.user_dirty = 1;
    users.end_pos = static_cast<int64_t>(total / USER_REC_SIZE) * USER_REC_SIZE;
    // By call, and a call found twice in file order (what a stable sort by
    // call gives, without its buffer).
    std::sort(users.user_index.begin(), users.user_index.end(),
              [](const user_index_entry& a, const user_index_entry& b) {
                  const uint64_t ka = call_key(a), kb = call_key(b);
                  return ka < kb || (ka == kb && a.pos < b.pos);
              });
    at_program_end(user_close);
}

void user_close() {
    FILE* fp = users.users_fp;
    if (!fp) return;
    if (users.user_dirty) {
        // The scratch file replaces USERS.VRD only once it holds every user
        // and is on disk; on any failure USERS.VRD stays as it is.
        FILE* scr = dos_fopen(scratch_file, "w+b");
        bool ok = scr != nullptr;
        for (const auto& e : users.user_index) {
            unsigned char raw[USER_REC_SIZE];
            if (!ok) break;
            ok = read_at(e.pos, raw) && std::fwrite(raw, 1, USER_REC_SIZE, scr) == USER_REC_SIZE;
        }
        if (scr) {
            ok = ok && file_commit(scr);
            ok = std::fclose(scr) == 0 && ok;
        }
        std::fclose(fp);
        if (ok) ok = dos_rename(scratch_file, users_file);
        if (!ok && scr) dos_remove(scratch_file);
    } else {
        std::fclose(fp);
    }
    users.users_fp = nullptr;
    users.user_index.clear();
    users.user_dirty = 0;
    users.user_pos = -1;
}

int16_t find_user(char* call, char* out) {
    // Until a record is found there is none that user_write may write: the
    // buffer may hold another call by now.
    users.user_pos = -1;
    if (!call || std::strlen(call) < 3) return 0;
    size_t cut = settings.mars ? 7 : 6;
    if (std::strlen(call) > cut) call[cut] = 0;
    char c[USER_CALL_SIZE];
    copy_cut(c, call, sizeof c);
    copy_cut(users.user_rec.call, c, USER_CALL_SIZE);
    if (out) copy_cut(out, std::strlen(c) <= 6 ? c : c + 1, 7);
    long i = index_find(c);
    if (i < 0) return 0;
    int64_t pos = users.user_index[static_cast<size_t>(i)].pos;
    unsigned char raw[USER_REC_SIZE];
    if (!read_at(pos, raw)) {
        err_log("In find_user () read failure");
        return 0;
    }
    users.user_pos = pos;
    user_decode(raw, users.user_rec);
    users.found_flags = flags_seen(users.user_rec);
    return 1;
}

int16_t user_add(char* out) {
    char c[USER_CALL_SIZE];
    copy_cut(c, users.user_rec.call, sizeof c);
    if (find_user(c, out)) return 0;
    const char* call = users.user_rec.call;
    // A call that does not begin with a letter or digit would read back as a
    // free record and be lost at the next rewrite.
    if (!users.users_fp || !user_call_used(call) || std::strlen(call) < 4) return 0;
    int64_t pos = users.end_pos;
    if (!write_at(pos, users.user_rec)) {
        err_log("In user_add () write failure");
        return 0;
    }
    user_index_entry e;
    copy_cut(e.call, call, USER_CALL_SIZE);
    e.pos = pos;
    auto& ix = users.user_index;
    ix.insert(std::upper_bound(ix.begin(), ix.end(), e, entry_less), e);
    users.end_pos = pos + USER_REC_SIZE;
    users.user_dirty = 1;
    users.user_pos = pos;
    users.found_flags = flags_seen(users.user_rec);
    return 1;
}

void user_clear() {
    users.user_rec = user_rec{};
}

void user_register(char* call, char* out) {
    if (!call || std::strlen(call) < 3) return;
    if (std::strlen(call) > 7) call[7] = 0;
    user_clear();
    users.found_flags = 0;
    copy_cut(users.user_rec.call, call, USER_CALL_SIZE);
    users.user_rec.last_login = core.now;
    user_add(out);
}

void user_write() {
    if (users.user_pos < 0) return;
    if (!write_at(users.user_pos, users.user_rec)) {
        err_log("In user_write () write failure");
        return;
    }
    users.found_flags = flags_seen(users.user_rec);
}

int16_t user_set_expert(const char* call, int16_t on) {
    call_copy c(call);
    char out[7];
    if (!find_user(c.text, out)) return 0;
    if (on)
        users.user_rec.flags |= UF_EXPERT;
    else
        users.user_rec.flags &= static_cast<uint16_t>(~UF_EXPERT);
    user_write();
    return on;
}

void user_stamp(const char* call) {
    call_copy c(call);
    if (!find_user(c.text, nullptr)) return;
    users.user_rec.last_login = core.now;
    user_write();
}

int32_t user_next_l(const char* call) {
    call_copy c(call);
    return find_user(c.text, nullptr) ? users.user_rec.next_l : 0;
}

int32_t user_next_lb(const char* call) {
    call_copy c(call);
    return find_user(c.text, nullptr) ? users.user_rec.next_lb : 0;
}

void user_set_next_l(const char* call) {
    call_copy c(call);
    if (!find_user(c.text, nullptr)) return;
    users.user_rec.next_l = last_message_number() + 1;
    user_write();
}

void user_set_next_lb(const char* call) {
    call_copy c(call);
    if (!find_user(c.text, nullptr)) return;
    users.user_rec.next_lb = last_message_number() + 1;
    user_write();
}

const char* users_heard_line(int16_t restart, int16_t days) {
    if (restart) users.heard_cursor = 0;
    int64_t limit = core.now - static_cast<int64_t>(days) * 86400;
    char* line = users.heard_line;
    line[0] = 0;
    size_t len = 0;
    int count = 0;
    // Records are read by their index position, so the lookup buffer and the
    // record last found are left alone.
    while (users.heard_cursor < users.user_index.size()) {
        const auto& e = users.user_index[users.heard_cursor++];
        unsigned char raw[USER_REC_SIZE];
        if (!read_at(e.pos, raw)) continue;
        user_rec r;
        user_decode(raw, r);
        if (r.last_login <= limit) continue;
        len += static_cast<size_t>(
            std::snprintf(line + len, sizeof users.heard_line - len, "%-8s", r.call));
        if (++count == 9) break;
    }
    std::snprintf(line + len, sizeof users.heard_line - len, "\r\n");
    return count ? line : nullptr;
}
