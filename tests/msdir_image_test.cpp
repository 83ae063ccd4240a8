// Reading a station's message directory back, as the end-to-end tests and
// killtest's store check do: every whole record in file order, the header
// apart, a torn tail counted and not decoded.
#include "tests/support/msdir_image.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

namespace {

std::string image(int32_t number, int32_t dir_pos = 0) {
    mscb m{};
    m.number = number;
    m.dir_pos = dir_pos;
    uint8_t b[MSCB_SIZE];
    mscb_encode(m, b);
    return std::string(reinterpret_cast<const char*>(b), MSCB_SIZE);
}

TEST(msdir_image, reads_the_header_and_every_whole_record_and_counts_a_torn_tail) {
    scratch_dir d;
    EXPECT_FALSE(read_msdir(d.path()).found);
    d.write("MESSAGES/MSDIR.VRD", image(9).substr(0, 100));
    EXPECT_TRUE(read_msdir(d.path()).found);
    EXPECT_FALSE(read_msdir(d.path()).has_header);
    // Two records with the number 2: the map keeps the later.
    d.write("MESSAGES/MSDIR.VRD",
            image(9) + image(1, 128) + image(2, 256) + image(2, 384) + "torn!");
    const msdir_image m = read_msdir(d.path());
    ASSERT_TRUE(m.has_header);
    EXPECT_EQ(m.header.number, 9);
    ASSERT_EQ(m.records.size(), 3u);
    EXPECT_EQ(m.records[0].number, 1);
    EXPECT_EQ(m.records[2].dir_pos, 384);
    EXPECT_EQ(m.torn, 5);
    const auto by_number = msdir_by_number(d.path());
    ASSERT_EQ(by_number.size(), 2u);
    EXPECT_EQ(by_number.at(2).dir_pos, 384);
}

} // namespace
