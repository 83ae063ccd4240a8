/*
 * Tests of the DOS file layer: how DOS names map to host paths, how text streams turn CR LF into
 * LF on reading and LF into CR LF on writing, and where a read stops at 0x1A. They also check that
 * ftell and fseek count bytes on disk, that the in-order stream reads what dos_fopen reads, that
 * binary streams are left as they are, that CON is refused, that names are found without regard to
 * case, and that an existing directory may be made again. Each test makes a scratch_dir whose read
 * and write reach the files the DOS calls open.
 */
#include "platform/dosfile.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The rows show a backslash becoming a slash, a trailing dot being dropped, NUL in any case
// becoming /dev/null, and a name without a dot passing unchanged.
TEST(dos_path, maps_dos_names) {
    const struct {
        const char* dos;
        const char* host;
    } rows[] = {
        {"MESSAGES\\MSDIR.VRD", "MESSAGES/MSDIR.VRD"},
        {"ERRLOG.", "ERRLOG"},
        {"MESSAGES\\1234.", "MESSAGES/1234"},
        {"HELPWDO.", "HELPWDO"},
        {"NUL", "/dev/null"},
        {"nul", "/dev/null"},
        {"LOG", "LOG"},
    };
    // Streaming r.dos names the row that failed.
    for (const auto& r : rows) EXPECT_EQ(dos_path(r.dos), r.host) << r.dos;
}

TEST(dos_fopen, text_mode_writes_crlf_and_reads_lf) {
    scratch_dir d;
    FILE* fp = dos_fopen("MSG.", "w");
    ASSERT_TRUE(fp);
    std::fputs("ONE\nTWO\n", fp);
    std::fclose(fp);
    EXPECT_EQ(d.read("MSG"), "ONE\r\nTWO\r\n");

    fp = dos_fopen("MSG", "a");
    ASSERT_TRUE(fp);
    std::fputs("THREE\n", fp);
    std::fclose(fp);
    EXPECT_EQ(d.read("MSG"), "ONE\r\nTWO\r\nTHREE\r\n");

    // The input mixes CR LF, a lone LF and a lone CR, then 0x1A and more bytes; the read turns CR
    // LF into LF, keeps the lone CR, and ends at 0x1A.
    d.write("IN", "A\r\nB\nC\rD\r\n\x1aGARBAGE\r\n");
    fp = dos_fopen("IN", "r");
    ASSERT_TRUE(fp);
    std::string got;
    for (int c; (c = std::fgetc(fp)) != EOF;) got.push_back(static_cast<char>(c));
    std::fclose(fp);
    EXPECT_EQ(got, "A\nB\nC\rD\n");
}

TEST(dos_fopen, crlf_split_across_reads_and_seek_positions_are_disk_bytes) {
    scratch_dir d;
    std::string big;
    // The file is 3000 lines of 6 bytes, so 18000 bytes.
    for (int i = 0; i < 3000; ++i) big += "LINE\r\n"; // 18000 bytes, CR LF across chunk edges
    d.write("BIG", big);
    FILE* fp = dos_fopen("BIG", "r");
    ASSERT_TRUE(fp);
    char line[32];
    int n = 0;
    while (std::fgets(line, sizeof line, fp)) {
        ASSERT_STREQ(line, "LINE\n") << "line " << n;
        ++n;
    }
    EXPECT_EQ(n, 3000);
    // Offset 12 is two 6-byte disk lines in, where the third line starts; this holds only if fseek
    // takes disk offsets rather than translated ones.
    std::fseek(fp, 12, SEEK_SET);
    ASSERT_TRUE(std::fgets(line, sizeof line, fp));
    EXPECT_STREQ(line, "LINE\n");
    std::fclose(fp);
}

// The buffered stream for reading in order translates as the unbuffered
// one does, where a CR LF or a CR falls on the edge of a read.
TEST(dos_fopen_in_order, reads_the_text_the_unbuffered_stream_reads) {
    scratch_dir d;
    auto read_all = [](FILE* fp) {
        std::string got;
        for (int c; (c = std::fgetc(fp)) != EOF;) got.push_back(static_cast<char>(c));
        std::fclose(fp);
        return got;
    };
    // 4095 bytes put the next byte at offset 4095, the last byte of a 4096-byte block.
    const std::string edge(4095, 'x');
    const std::string files[] = {
        "A\r\nB\nC\rD\r\n\x1aGARBAGE\r\n",
        edge + "\r\nNEXT\r\n", // CR the last byte of a block, LF the first of the next
        edge + "\rNEXT",       // a lone CR on the edge
        edge + "x\r",          // a CR at the end of the file
        std::string(20000, 'y') + "\r\n\x1a",
    };
    for (const auto& f : files) {
        d.write("IN", f);
        FILE* plain = dos_fopen("IN", "r");
        FILE* in_order = dos_fopen_in_order("IN");
        ASSERT_TRUE(plain && in_order);
        // read_all closes each stream after reading it to EOF.
        EXPECT_EQ(read_all(in_order), read_all(plain)) << f.size();
    }
    // A missing file gives a null stream, not an empty one.
    EXPECT_EQ(dos_fopen_in_order("NONE"), nullptr);
}

TEST(dos_fopen, binary_mode_is_untouched_and_con_is_refused) {
    scratch_dir d;
    // The mode "a+b" is binary append, so the CR LF and the lone LF reach the disk as written.
    FILE* fp = dos_fopen("BIN", "a+b");
    ASSERT_TRUE(fp);
    std::fputs("X\r\nY\n", fp);
    file_commit(fp);
    std::fclose(fp);
    EXPECT_EQ(d.read("BIN"), "X\r\nY\n");
    // CON is refused with null, even for writing.
    EXPECT_EQ(dos_fopen("CON", "w"), nullptr);
}

TEST(dos_fopen, operator_files_found_without_regard_to_case) {
    scratch_dir d;
    d.write("Forward.vrd", "W1AW K1ABC\r\n");
    FILE* fp = dos_fopen_nocase("FORWARD.VRD", "r");
    ASSERT_TRUE(fp);
    char line[32];
    ASSERT_TRUE(std::fgets(line, sizeof line, fp));
    EXPECT_STREQ(line, "W1AW K1ABC\n");
    std::fclose(fp);
    EXPECT_EQ(dos_fopen_nocase("MISSING", "r"), nullptr);
}

TEST(dos_mkdir, existing_directory_is_fine) {
    scratch_dir d;
    EXPECT_TRUE(dos_mkdir("MESSAGES"));
    d.write("MESSAGES/1", "x");
    // A second call on an existing directory still succeeds and leaves its files in place.
    EXPECT_TRUE(dos_mkdir("MESSAGES"));
    EXPECT_EQ(d.read("MESSAGES/1"), "x");
}

} // namespace

namespace {
TEST(dos_fopen, ftell_while_reading_text_is_the_disk_position) {
    scratch_dir d;
    d.write("T", "AB\r\nCD\r\n");
    FILE* fp = dos_fopen("T", "r");
    ASSERT_TRUE(fp);
    char line[16];
    ASSERT_TRUE(std::fgets(line, sizeof line, fp));
    // After fgets returns "AB\n", ftell gives 4 (A, B, CR, LF on disk), not the 3 translated
    // bytes.
    EXPECT_EQ(std::ftell(fp), 4);
    std::fclose(fp);
}
} // namespace
