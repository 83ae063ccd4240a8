// USERS.VRD record encoding.
#include "session/user_rec.h"

#include "core/fields.h"

#include <cstring>

namespace {

void put16(unsigned char* p, uint16_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

void put32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

uint16_t get16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t get32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

} // namespace

void user_encode(const user_rec& r, unsigned char out[USER_REC_SIZE]) {
    std::memset(out, 0, USER_REC_SIZE);
    put16(out, r.flags);
    char call[USER_CALL_SIZE];
    copy_cut(call, r.call, USER_CALL_SIZE);
    std::memcpy(out + 2, call, std::strlen(call));
    put32(out + 10, static_cast<uint32_t>(r.last_login));
    put32(out + 14, static_cast<uint32_t>(r.next_l));
    put32(out + 18, static_cast<uint32_t>(r.next_lb));
}

void user_decode(const unsigned char in[USER_REC_SIZE], user_rec& r) {
    r.flags = get16(in);
    char call[USER_CALL_SIZE + 1] = {};
    std::memcpy(call, in + 2, USER_CALL_SIZE);
    copy_cut(r.call, call, USER_CALL_SIZE);
    r.last_login = static_cast<int64_t>(get32(in + 10));
    r.next_l = static_cast<int32_t>(get32(in + 14));
    r.next_lb = static_cast<int32_t>(get32(in + 18));
}

bool user_call_used(const char* call) {
    char c = call ? call[0] : 0;
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}
