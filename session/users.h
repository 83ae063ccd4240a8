// The user register: every station that has logged in, kept in USERS.VRD
// (22-byte records, no header) with a sorted index in memory built at open.
// All access goes through one record buffer, `users.user_rec`: a lookup reads
// the user's record into it; the changing operations change it and write it
// back in place at once. New users are appended; user_close rewrites the file
// compacted and sorted when it has free records or additions, through the
// scratch file USRSCR.S$ (written, synced, then renamed over USERS.VRD, so a
// crash at any point leaves one complete register on disk).
//
// The register holds as many users as the file has; nothing limits it.
#pragma once
#include "session/user_rec.h"

#include <cstdint>
#include <cstdio>
#include <vector>

struct user_index_entry {
    char call[USER_CALL_SIZE];
    int64_t pos; // byte position of the record in USERS.VRD
};

struct users_state {
    ::user_rec user_rec;                      // the record buffer
    std::vector<user_index_entry> user_index; // sorted by call, byte order
    int16_t user_dirty = 0;                   // free or appended records: user_close rewrites
    FILE* users_fp = nullptr;
    int64_t user_pos = -1;    // record last found; user_write writes there
    int64_t end_pos = 0;      // where the next new record goes
    uint16_t found_flags = 0; // flags of the record last found (+ UF_PRIV)
    size_t heard_cursor = 0;
    char heard_line[111] = {};
};

extern users_state users;

// Closes the register if open and forgets everything (tests).
void users_reset();

// Opens USERS.VRD (creates it when missing) and builds the index. Registers
// user_close to run at every end of the program.
void user_open();
// Closes USERS.VRD, first rewriting it sorted and compacted when needed.
void user_close();
int32_t user_count();

// Looks the call up. The call is cut in place: to 7 characters in the
// message-center personality, 6 in the personal-mailbox one. `out` (8 bytes,
// may be null) receives the call, without its first character when it has 7.
// 1 found (the record is in the buffer), 0 not.
int16_t find_user(char* call, char* out);
// Registers a new user with all flags 0, stamped now. The call is cut to 7.
void user_register(char* call, char* out);
// Appends the buffer as a new user. 1 added, 0 not (known, or a call that
// is too short or does not start with a letter or digit). A failed write goes
// to err_log: a caller is never greeted as registered when the register
// does not hold the call.
int16_t user_add(char* out);
// Writes the buffer back over the record last found (and committed); nothing
// when the last lookup found nothing. A failed write goes to err_log.
void user_write();
void user_clear();
int16_t user_set_expert(const char* call, int16_t on);
void user_stamp(const char* call);
int32_t user_next_l(const char* call);
int32_t user_next_lb(const char* call);
void user_set_next_l(const char* call);
void user_set_next_lb(const char* call);
// The next line of up to nine call signs heard within `days` ("%-8s" each,
// then CR LF); null when none is left. restart 1 begins at the first user.
const char* users_heard_line(int16_t restart, int16_t days);
