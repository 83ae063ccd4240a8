// The 22-byte record of the user register USERS.VRD, its flag bits, and its
// encoding on disk (little-endian, field by field).
#pragma once
#include <cstdint>

constexpr uint16_t UF_PRIV = 0x0002;   // privileged user
constexpr uint16_t UF_BBS = 0x0008;    // forwarding partner (another mailbox)
constexpr uint16_t UF_EXPERT = 0x0010; // expert mode
constexpr uint16_t UF_BARRED = 0x8000; // may not use the mailbox

constexpr int USER_REC_SIZE = 22;
constexpr int USER_CALL_SIZE = 8; // 7 characters and the terminating 0

struct user_rec {
    uint16_t flags = 0; // bits without a meaning are written back as read
    char call[USER_CALL_SIZE] = {};
    int64_t last_login = 0; // registration or last login, seconds since 1970
    int32_t next_l = 0;     // first message number of the next plain L
    int32_t next_lb = 0;    // first message number of the next plain LB
};

// The call field is cut to 7 characters even when the file holds no 0.
// last_login is stored as unsigned 32 bits (valid until 2106).
void user_encode(const user_rec& r, unsigned char out[USER_REC_SIZE]);
void user_decode(const unsigned char in[USER_REC_SIZE], user_rec& r);

// A record whose call does not begin with an upper-case letter or a digit is
// a free record.
bool user_call_used(const char* call);
