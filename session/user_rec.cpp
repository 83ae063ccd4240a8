// USERS.VRD record encoding.
#include "session/user_rec.h"

#include "core/fields.h"
#include "core/le.h"

#include <cstring>

// Bytes 0-1 hold the flags, 2-9 the call, 10-13 last_login, 14-17 next_l and 18-21 next_lb. The
// memset leaves zeros after a short call.
void user_encode(const user_rec& r, unsigned char out[USER_REC_SIZE]) {
    std::memset(out, 0, USER_REC_SIZE);
    le_put16(out, r.flags);
    copy_cut(reinterpret_cast<char*>(out + 2), r.call, USER_CALL_SIZE);
    le_put32(out + 10, static_cast<uint32_t>(r.last_login));
    le_put32(out + 14, static_cast<uint32_t>(r.next_l));
    le_put32(out + 18, static_cast<uint32_t>(r.next_lb));
}

void user_decode(const unsigned char in[USER_REC_SIZE], user_rec& r) {
    r.flags = le_get16(in);
    copy_cut(r.call, reinterpret_cast<const char*>(in + 2), USER_CALL_SIZE);
    // last_login is read back as unsigned 32 bits, so it never comes back negative.
    r.last_login = static_cast<int64_t>(le_get32(in + 10));
    r.next_l = static_cast<int32_t>(le_get32(in + 14));
    r.next_lb = static_cast<int32_t>(le_get32(in + 18));
}

// Only the first character is checked. A null or empty call, or one starting in lower case, counts
// as free.
bool user_call_used(const char* call) {
    char c = call ? call[0] : 0;
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}
