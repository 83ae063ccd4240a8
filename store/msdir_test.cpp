#include "store/msdir.h"

#include "store/dir_io.h"
#include "store/find.h"
#include "store/test_station.h"

#include <cstring>

namespace {

using msdir = test_station;

const char* dir_file = "MESSAGES/MSDIR.VRD";

int32_t header_number_on_disk() {
    std::string b = test_station::read_file(dir_file);
    if (b.size() < 6) return -1;
    return mscb_raw_i32(reinterpret_cast<const uint8_t*>(b.data()), MO_NUMBER);
}

TEST_F(msdir, a_new_directory_is_one_header_record) {
    EXPECT_EQ(open_mcf(), 0);
    std::string b = read_file(dir_file);
    ASSERT_EQ(b.size(), 128u);
    mscb h;
    mscb_decode(reinterpret_cast<const uint8_t*>(b.data()), h);
    EXPECT_EQ(h.number, 0);
    EXPECT_EQ(h.flags, MS_CANCELLED);
    EXPECT_STREQ(h.number_text, "0");
    EXPECT_EQ(h.filed, core.now);
    EXPECT_EQ(store.shown_next, 1);
    // Header only: a search finds nothing either way.
    EXPECT_EQ(find_mscb(FM_MINNUM, 0xFFFF, 1, nullptr, false), nullptr);
    EXPECT_EQ(find_mscb(FM_CANCELLED, 0xFFFF, 0, nullptr, true), nullptr);
}

TEST_F(msdir, numbers_are_issued_from_the_header_and_committed_at_once) {
    open_mcf();
    set_next_number(42); // header now 41
    EXPECT_EQ(last_message_number(), 41);
    EXPECT_EQ(get_message_number(), 42);
    EXPECT_EQ(last_message_number(), 42);
    EXPECT_EQ(store.shown_next, 43);
    // On disk before the call returned, for any other reader of the file.
    EXPECT_EQ(header_number_on_disk(), 42);
}

TEST_F(msdir, set_next_number_moves_only_forwards_and_within_range) {
    struct row {
        int32_t header, n, expect_header;
    } rows[] = {
        {10, 5, 10}, {10, 11, 10}, {10, 12, 11}, {10, 1000001, 10}, {10, 1000000, 999999},
    };
    for (const auto& r : rows) {
        store_reset();
        std::filesystem::remove(dir_file);
        open_mcf();
        set_next_number(r.header + 1);
        ASSERT_EQ(last_message_number(), r.header);
        set_next_number(r.n);
        EXPECT_EQ(last_message_number(), r.expect_header) << r.n;
        EXPECT_EQ(header_number_on_disk(), r.expect_header) << r.n;
    }
    EXPECT_EQ(store.shown_next, 1000000); // "Next Message: 1000000"
}

TEST_F(msdir, init_mscb_fills_a_cancelled_record_with_cut_texts) {
    mscb m;
    init_mscb(m, MS_AMTOR | MS_PRIVATE, 77, "N1XYZABC", std::string(60, 'A').c_str(), "N0CALL",
              "123_ABC");
    EXPECT_EQ(m.flags, MS_AMTOR | MS_PRIVATE | MS_CANCELLED);
    EXPECT_EQ(m.number, 77);
    EXPECT_STREQ(m.to, "N1XYZA");
    EXPECT_EQ(std::strlen(m.at), 39u);
    EXPECT_STREQ(m.number_text, "77");
    EXPECT_EQ(m.filed, core.now);
    EXPECT_EQ(m.size, 0u);
    EXPECT_EQ(m.orig_number, 0);
    EXPECT_STREQ(m.orig_bbs, "");
}

TEST_F(msdir, records_are_appended_updated_in_place_and_committed) {
    open_mcf();
    mscb a = add(MS_AMTOR | MS_PRIVATE | MS_PENDING);
    mscb b = add(MS_AMTOR | MS_BULLETIN | MS_STATIC, "ALL");
    EXPECT_EQ(a.dir_pos, 128);
    EXPECT_EQ(b.dir_pos, 256);
    mscb* m = find_mscb(FM_MINNUM, 0xFFFF, b.number, nullptr, false);
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->to, "ALL");
    std::strcpy(m->at, "NA");
    update_mscb(m);
    std::string bytes = read_file(dir_file);
    ASSERT_EQ(bytes.size(), 3u * 128);
    mscb back;
    mscb_decode(reinterpret_cast<const uint8_t*>(bytes.data()) + 256, back);
    EXPECT_STREQ(back.at, "NA");
    EXPECT_EQ(back.number, b.number);
}

TEST_F(msdir, update_refuses_what_is_not_a_record_of_the_file) {
    open_mcf();
    mscb a = add(MS_AMTOR | MS_PRIVATE | MS_PENDING);
    EXPECT_ERR_LOG(update_mscb(nullptr), "In update_mscb () null pmscb");
    for (int32_t pos : {0, 100, 256, -128}) { // header, off boundary, past the end
        mscb bad = a;
        bad.dir_pos = pos;
        EXPECT_ERR_LOG(update_mscb(&bad), "In update_mscb () null fseek failure");
    }
    EXPECT_EQ(proc.reexecs.size(), 5u); // each one restarted the program
    EXPECT_EQ(read_file(dir_file).size(), 256u);
    EXPECT_EQ(header_number_on_disk(), 1); // the header was never overwritten
}

// The crash cases: whatever was on disk when the process died, the next
// start never issues a number that a record or message file already has.
TEST_F(msdir, a_header_behind_its_records_is_raised_on_open) {
    open_mcf();
    add(MS_AMTOR | MS_PRIVATE | MS_PENDING);
    add(MS_AMTOR | MS_PRIVATE | MS_PENDING);
    add(MS_AMTOR | MS_PRIVATE | MS_PENDING);
    store_reset();
    // The header as an old run left it: behind the three records.
    std::string b = read_file(dir_file);
    b[2] = 1;
    write_file(dir_file, b);
    EXPECT_EQ(open_mcf(), 3);
    EXPECT_EQ(header_number_on_disk(), 3);
    EXPECT_EQ(get_message_number(), 4);
}

TEST_F(msdir, a_damaged_header_number_gives_way_to_the_records) {
    struct row {
        int32_t header; // as the damaged file holds it
        int32_t next;   // first number issued afterwards
    } rows[] = {{-5, 4}, {INT32_MIN, 4}, {50, 51}};
    for (const auto& r : rows) {
        store_reset();
        std::filesystem::remove(dir_file);
        open_mcf();
        for (int i = 0; i < 3; ++i) add(MS_AMTOR | MS_PRIVATE | MS_PENDING);
        store_reset();
        std::string b = read_file(dir_file);
        for (int i = 0; i < 4; ++i)
            b[2 + i] = static_cast<char>(static_cast<uint32_t>(r.header) >> (8 * i));
        write_file(dir_file, b);
        EXPECT_EQ(open_mcf(), r.next - 1) << r.header;
        EXPECT_EQ(get_message_number(), r.next) << r.header;
    }
}

// The top of the number range: the last number is issued once, then filing
// is refused; no number wraps to 1, overflows, or reuses a message's file.
TEST_F(msdir, numbers_end_at_the_top_of_the_range_and_never_wrap) {
    struct row {
        int32_t header;        // as the file holds it
        const char* used;      // a message file that exists already, or null
        int32_t first, second; // what two get_message_number calls return
        int32_t header_after;  // on disk afterwards
    } rows[] = {
        {INT32_MAX - 2, nullptr, INT32_MAX - 1, INT32_MAX, INT32_MAX},
        {INT32_MAX - 2, "MESSAGES/2147483646", INT32_MAX, 0, INT32_MAX},
        {INT32_MAX - 1, "MESSAGES/2147483647", 0, 0, INT32_MAX - 1},
        {INT32_MAX, nullptr, 0, 0, INT32_MAX},
    };
    for (const auto& r : rows) {
        store_reset();
        std::filesystem::remove_all("MESSAGES");
        std::filesystem::create_directory("MESSAGES");
        open_mcf();
        add(MS_AMTOR | MS_PRIVATE | MS_PENDING); // message 1
        store_reset();
        std::string b = read_file(dir_file);
        for (int i = 0; i < 4; ++i)
            b[2 + i] = static_cast<char>(static_cast<uint32_t>(r.header) >> (8 * i));
        write_file(dir_file, b);
        if (r.used) write_file(r.used, "kept\r\n");
        // The header at the top is the last number issued, not damage.
        EXPECT_EQ(open_mcf(), r.header) << r.header;
        EXPECT_EQ(get_message_number(), r.first) << r.header;
        EXPECT_EQ(get_message_number(), r.second) << r.header;
        EXPECT_EQ(header_number_on_disk(), r.header_after) << r.header;
        EXPECT_EQ(store.shown_next, 0) << r.header; // "Next Message: none"
        if (r.used) {
            EXPECT_EQ(read_file(r.used), "kept\r\n");
        }
        EXPECT_EQ(read_file(dir_file).size(), 256u); // no record written
        EXPECT_FALSE(std::filesystem::exists("ERRLOG")) << errlog();
    }
}

TEST_F(msdir, an_append_torn_by_a_crash_is_overwritten_on_a_record_boundary) {
    open_mcf();
    add(MS_AMTOR | MS_PRIVATE | MS_PENDING);
    store_reset();
    std::string b = read_file(dir_file);
    b += std::string(50, 'x'); // half a record
    write_file(dir_file, b);
    open_mcf();
    mscb m = add(MS_AMTOR | MS_PRIVATE | MS_PENDING, "N9AAA");
    EXPECT_EQ(m.dir_pos, 256);
    EXPECT_EQ(read_file(dir_file).size(), 384u);
    // Both directions find both records; the torn bytes are gone.
    int n = 0;
    for (mscb* r = find_mscb(FM_MINNUM, 0xFFFF, 1, nullptr, true); r;
         r = find_mscb(0, 0, 0, nullptr, true))
        ++n;
    EXPECT_EQ(n, 2);
    EXPECT_STREQ(find_mscb(FM_TO, 0xFFFF, 0, "N9AAA", false)->to, "N9AAA");
}

TEST_F(msdir, a_damaged_length_is_searched_without_a_crash) {
    open_mcf();
    add(MS_AMTOR | MS_PRIVATE | MS_PENDING);
    add(MS_AMTOR | MS_PRIVATE | MS_PENDING);
    store_reset();
    std::string b = read_file(dir_file);
    write_file(dir_file, b.substr(0, 128 + 128 + 60)); // second record cut short
    open_mcf();
    mscb* r = find_mscb(FM_MINNUM, 0xFFFF, 1, nullptr, false);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->number, 1);
    EXPECT_EQ(find_mscb(0, 0, 0, nullptr, false), nullptr);
    r = find_mscb(FM_MINNUM, 0xFFFF, 1, nullptr, true); // starts at the last whole record
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->number, 1);
    EXPECT_EQ(find_mscb(0, 0, 0, nullptr, true), nullptr);
    EXPECT_EQ(get_message_number(), 3); // 2 was issued before the damage
}

TEST_F(msdir, a_truncated_header_is_rebuilt_and_used_numbers_are_passed_over) {
    struct row {
        size_t keep;  // bytes of the old header left
        int32_t next; // first number issued afterwards
    } rows[] = {{0, 3}, {3, 3}, {6, 8}, {100, 8}};
    for (const auto& r : rows) {
        store_reset();
        std::filesystem::remove_all("MESSAGES");
        std::filesystem::create_directory("MESSAGES");
        open_mcf();
        set_next_number(8); // header 7
        store_reset();
        write_file(dir_file, read_file(dir_file).substr(0, r.keep));
        // Messages 1 and 2 still have their files (and an archived one).
        write_file("MESSAGES/1", "one\r\n");
        write_file("ARCHIVE/2", "two\r\n");
        EXPECT_NO_THROW(open_mcf()) << r.keep;
        EXPECT_EQ(read_file(dir_file).size(), 128u) << r.keep;
        EXPECT_EQ(get_message_number(), r.next) << r.keep;
    }
}

TEST_F(msdir, an_existing_directory_that_cannot_be_opened_is_never_truncated) {
    // Something that exists under the name but cannot be opened (here a
    // folder; a file without permissions is the same case) ends the program
    // with the fatal error instead of being replaced by an empty directory.
    std::filesystem::create_directory(dir_file);
    write_file(std::string(dir_file) + "/keep", "x");
    ASSERT_NE(std::freopen("/dev/null", "r", stdin), nullptr); // the fatal error's key wait
    testing::internal::CaptureStdout();
    EXPECT_THROW(open_mcf(), process_exit);
    std::string shown = testing::internal::GetCapturedStdout();
    EXPECT_NE(shown.find("Cannot open MSDIR.VRD in open_mcf()"), std::string::npos) << shown;
    EXPECT_TRUE(std::filesystem::exists(std::string(dir_file) + "/keep"));
}

TEST_F(msdir, bid_used_and_at_first) {
    open_mcf();
    add(MS_AMTOR | MS_PRIVATE | MS_PENDING, "N1XYZ", "", "N0CALL", "123_ABC");
    add(MS_AMTOR | MS_PRIVATE | MS_CANCELLED, "N1XYZ", "", "N0CALL", "999_GONE");
    char empty[16] = "";
    EXPECT_TRUE(bid_used(empty));
    char dashed[16] = "123-abc";
    EXPECT_TRUE(bid_used(dashed));
    EXPECT_STREQ(dashed, "123_abc"); // the caller's text is changed
    char cancelled[16] = "999_GONE";
    EXPECT_FALSE(bid_used(cancelled)); // a cancelled message's BID may be used again
    char fresh[16] = "124_ABC";
    EXPECT_FALSE(bid_used(fresh));

    EXPECT_STREQ(at_first("N0CALL.#NENG.CT"), "N0CALL");
    EXPECT_STREQ(at_first("NA"), "NA");
    EXPECT_STREQ(at_first(""), "");
    EXPECT_EQ(std::strlen(at_first(std::string(80, 'A').c_str())), 49u);
}

} // namespace
