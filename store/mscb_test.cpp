#include "store/mscb.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A record image built by hand at the documented offsets.
struct image {
    uint8_t b[MSCB_SIZE] = {};
    void u16(int off, uint16_t v) { b[off] = v & 0xFF, b[off + 1] = v >> 8; }
    void u32(int off, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[off + i] = static_cast<uint8_t>(v >> (8 * i));
    }
    void text(int off, const char* s) { std::memcpy(b + off, s, std::strlen(s)); }
};

image sample() {
    image im;
    im.u16(0, 0x8511);             // AMTOR PENDING PRIVATE TRAFFIC CANCELLED
    im.u32(2, 1234);               // number
    im.u32(6, 4711);               // orig_number
    im.u32(10, 0x01020304);        // size
    im.u32(14, 0xF0000000u);       // filed: after 2038
    im.u32(18, 668682000);         // orig_time
    im.u32(22, 0);                 // fwd_time
    im.text(26, "1234_N0CALL");    // bid
    im.text(42, "N1XYZ");          // to
    im.text(49, "N2ABC.#NENG.CT"); // at
    im.text(89, "N0CALL");         // from
    im.text(96, "N1XYZ");          // orig_bbs
    im.text(103, "1234");          // number_text
    im.u32(124, 128 * 7);          // dir_pos
    return im;
}

TEST(mscb_image, decodes_every_field_at_its_offset_and_encodes_the_same_bytes) {
    image im = sample();
    mscb m;
    mscb_decode(im.b, m);
    EXPECT_EQ(m.flags, 0x8511);
    EXPECT_EQ(m.number, 1234);
    EXPECT_EQ(m.orig_number, 4711);
    EXPECT_EQ(m.size, 0x01020304u);
    EXPECT_EQ(m.filed, 0xF0000000LL); // unsigned on disk: valid past 2038
    EXPECT_EQ(m.orig_time, 668682000);
    EXPECT_EQ(m.fwd_time, 0);
    EXPECT_STREQ(m.bid, "1234_N0CALL");
    EXPECT_STREQ(m.to, "N1XYZ");
    EXPECT_STREQ(m.at, "N2ABC.#NENG.CT");
    EXPECT_STREQ(m.from, "N0CALL");
    EXPECT_STREQ(m.orig_bbs, "N1XYZ");
    EXPECT_STREQ(m.number_text, "1234");
    EXPECT_EQ(m.dir_pos, 128 * 7);

    uint8_t out[MSCB_SIZE];
    mscb_encode(m, out);
    EXPECT_EQ(0, std::memcmp(out, im.b, MSCB_SIZE));
}

TEST(mscb_image, text_without_terminator_is_cut_and_garbage_after_the_nul_ignored) {
    image im = sample();
    std::memset(im.b + 42, 'A', 7);        // to: all 7 bytes used, no 0
    std::memset(im.b + 49, 'B', 40);       // at: all 40 bytes used
    std::memcpy(im.b + 26, "AB\0ZZZZ", 7); // bid: bytes after the 0 mean nothing
    mscb m;
    mscb_decode(im.b, m);
    EXPECT_STREQ(m.to, "AAAAAA");
    EXPECT_EQ(std::string(m.at), std::string(39, 'B'));
    EXPECT_STREQ(m.bid, "AB");
    uint8_t out[MSCB_SIZE];
    mscb_encode(m, out);
    EXPECT_EQ(out[42 + 6], 0); // written back terminated within the width
    EXPECT_EQ(out[26 + 3], 0); // and without the old garbage
}

TEST(mscb_image, times_outside_the_unsigned_range_are_stored_clamped) {
    mscb m{};
    m.fwd_time = -1; // never forwarded
    m.filed = 0x1FFFFFFFFLL;
    uint8_t out[MSCB_SIZE];
    mscb_encode(m, out);
    mscb back;
    mscb_decode(out, back);
    EXPECT_EQ(back.fwd_time, 0);
    EXPECT_EQ(back.filed, 0xFFFFFFFFLL);
}

} // namespace
