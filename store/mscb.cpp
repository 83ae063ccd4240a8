// The MSCB byte image, field by field.
#include "store/mscb.h"

#include "core/fields.h"

#include <cstring>

namespace {

// Times on disk: unsigned seconds; a time before 1970 ("never") is 0.
void put_time(uint8_t* p, int64_t t) {
    if (t < 0) t = 0;
    if (t > 0xFFFFFFFFLL) t = 0xFFFFFFFFLL;
    le_put32(p, static_cast<uint32_t>(t));
}

// Text fields: at most width - 1 characters, the rest of the field zeros
// (the whole image is zeroed before the fields are put).
void put_text(uint8_t* p, const char* s, int width) {
    copy_cut(reinterpret_cast<char*>(p), s, width);
}

void get_text(const uint8_t* p, char* s, int width) {
    copy_cut(s, reinterpret_cast<const char*>(p), width);
}

} // namespace

void mscb_encode(const mscb& m, uint8_t out[MSCB_SIZE]) {
    std::memset(out, 0, MSCB_SIZE);
    le_put16(out + MO_FLAGS, m.flags);
    le_put32(out + MO_NUMBER, static_cast<uint32_t>(m.number));
    le_put32(out + MO_ORIG_NUMBER, static_cast<uint32_t>(m.orig_number));
    le_put32(out + MO_SIZE, m.size);
    put_time(out + MO_FILED, m.filed);
    put_time(out + MO_ORIG_TIME, m.orig_time);
    put_time(out + MO_FWD_TIME, m.fwd_time);
    put_text(out + MO_BID, m.bid, MSCB_BID);
    put_text(out + MO_TO, m.to, MSCB_CALL);
    put_text(out + MO_AT, m.at, MSCB_AT);
    put_text(out + MO_FROM, m.from, MSCB_CALL);
    put_text(out + MO_ORIG_BBS, m.orig_bbs, MSCB_CALL);
    put_text(out + MO_NUMBER_TEXT, m.number_text, MSCB_NUMTEXT);
    le_put32(out + MO_DIR_POS, static_cast<uint32_t>(m.dir_pos));
}

void mscb_decode(const uint8_t in[MSCB_SIZE], mscb& m) {
    m.flags = mscb_raw_flags(in);
    m.number = mscb_raw_i32(in, MO_NUMBER);
    m.orig_number = mscb_raw_i32(in, MO_ORIG_NUMBER);
    m.size = le_get32(in + MO_SIZE);
    m.filed = le_get32(in + MO_FILED);
    m.orig_time = le_get32(in + MO_ORIG_TIME);
    m.fwd_time = le_get32(in + MO_FWD_TIME);
    get_text(in + MO_BID, m.bid, MSCB_BID);
    get_text(in + MO_TO, m.to, MSCB_CALL);
    get_text(in + MO_AT, m.at, MSCB_AT);
    get_text(in + MO_FROM, m.from, MSCB_CALL);
    get_text(in + MO_ORIG_BBS, m.orig_bbs, MSCB_CALL);
    get_text(in + MO_NUMBER_TEXT, m.number_text, MSCB_NUMTEXT);
    m.dir_pos = mscb_raw_i32(in, MO_DIR_POS);
}
