// The nightly scrub: the retention rules, the new directory and the archive,
// the header's number across it, a failing disk at each step, and the
// start-up recovery of a directory a scrub left half replaced.
#include "platform/files.h"
#include "store/find.h"
#include "store/scrub.h"
#include "store/test_station.h"

#include <cstring>
#include <vector>

namespace {

constexpr int64_t day = 86400;

TEST(scrub_rules, which_records_the_scrub_drops) {
    const int64_t now = 700000000;
    struct row {
        uint16_t flags;
        int64_t age;
        bool dropped;
    } rows[] = {
        {MS_AMTOR | MS_PRIVATE | MS_CANCELLED, 0, true},           // cancelled: whatever its age
        {MS_AMTOR | MS_PRIVATE | MS_FORWARDED, day - 3600, false}, // 23 hours
        {MS_AMTOR | MS_PRIVATE | MS_FORWARDED, day, false},        // exactly a day: not earlier
        {MS_AMTOR | MS_PRIVATE | MS_FORWARDED, day + 1, true},
        {MS_AMTOR | MS_PRIVATE | MS_PENDING, 21 * day, false},
        {MS_AMTOR | MS_PRIVATE | MS_PENDING, 22 * day, true},  // never read: archived
        {MS_PACKET | MS_BULLETIN | MS_STATIC, 22 * day, true}, // a packet bulletin
        {MS_PACKET | MS_BULLETIN | MS_STATIC, 20 * day, false},
        {MS_AMTOR | MS_BULLETIN | MS_STATIC, 400 * day, false}, // AMTOR bulletin, not pending
        {MS_AMTOR | MS_PRIVATE | MS_STATIC, 400 * day, false},
        {MS_AMTOR | MS_PRIVATE | MS_REJECTED, 400 * day, false},
        {MS_SYSOP | MS_HELP, 400 * day, false},
    };
    for (const auto& r : rows) {
        mscb m{};
        m.flags = r.flags;
        m.filed = now - r.age;
        EXPECT_EQ(scrub_drops(m, now), r.dropped)
            << std::hex << r.flags << std::dec << " " << r.age;
    }
}

TEST(scrub_rules, archive_note_with_and_without_address) {
    mscb m{};
    std::strcpy(m.to, "N1XYZ");
    const int64_t t = 669052800 + 5 * 60; // 1991-03-15 16:05 GMT
    EXPECT_EQ(archive_note(m, t), "\n[Archived:910315/1605Z Msg To:N1XYZ]\n");
    std::strcpy(m.at, "W1AW.CT");
    EXPECT_EQ(archive_note(m, t), "\n[Archived:910315/1605Z Msg To:N1XYZ@W1AW.CT]\n");
}

class scrub : public test_station {
  public:
    void SetUp() override {
        test_station::SetUp();
        open_mcf();
    }
    // A message with its text file, filed `age` seconds ago.
    int32_t msg(uint16_t flags, int64_t age, const char* at = "") {
        mscb m = add(flags, "N1XYZ", at);
        m.filed = core.now - age;
        update_mscb(&m);
        write_file("MESSAGES/" + std::to_string(m.number),
                   "Subject\r\ntext " + std::to_string(m.number) + "\r\n");
        return m.number;
    }
    // The numbers the directory lists, and that every record sits where it says.
    static std::vector<int32_t> listed() {
        std::vector<int32_t> v;
        for (mscb* m = find_mscb(FM_MINNUM | FM_CANCELLED, 0xFFFF, 1, nullptr, false); m;
             m = find_mscb(0, 0, 0, nullptr, false)) {
            EXPECT_EQ(m->dir_pos, static_cast<int32_t>((v.size() + 1) * MSCB_SIZE));
            v.push_back(m->number);
        }
        return v;
    }
};

TEST_F(scrub, keeps_the_serving_messages_archives_the_rest_and_numbers_go_on) {
    const int32_t a = msg(MS_AMTOR | MS_PRIVATE | MS_STATIC, 30 * day);
    const int32_t b = msg(MS_AMTOR | MS_PRIVATE | MS_FORWARDED, 2 * day, "W1AW.CT");
    const int32_t c = msg(MS_AMTOR | MS_PRIVATE | MS_PENDING, day);
    const int32_t d = msg(MS_AMTOR | MS_PRIVATE | MS_CANCELLED, 0); // the newest goes
    const std::string old = read_file("MESSAGES/MSDIR.VRD");
    scrub_result r = scrubup_mscf();
    EXPECT_EQ(r.kept, 2);
    EXPECT_EQ(r.dropped, 2);
    EXPECT_EQ(listed(), (std::vector<int32_t>{a, c}));
    EXPECT_EQ(read_file("MESSAGES/MSDIR.OLD"), old);
    EXPECT_FALSE(std::filesystem::exists("MESSAGES/TEMPMSCF.VRD"));
    EXPECT_EQ(read_file("MESSAGES/MSDIR.VRD").size(), 3u * MSCB_SIZE);
    for (int32_t n : {b, d}) {
        EXPECT_FALSE(std::filesystem::exists("MESSAGES/" + std::to_string(n)));
        EXPECT_EQ(read_file("ARCHIVE/" + std::to_string(n)).rfind("text " + std::to_string(n), 9),
                  9u);
    }
    EXPECT_NE(read_file("ARCHIVE/" + std::to_string(b))
                  .find("\r\n[Archived:910315/1600Z Msg To:N1XYZ@W1AW.CT]\r\n"),
              std::string::npos);
    // The header survives: the number after the dropped newest one comes next.
    EXPECT_EQ(last_message_number(), d);
    store_reset();
    EXPECT_EQ(open_mcf(), d);
    EXPECT_EQ(get_message_number(), d + 1);
}

TEST_F(scrub, header_behind_its_records_is_raised_in_the_new_directory) {
    msg(MS_AMTOR | MS_PRIVATE | MS_STATIC, 0);
    const int32_t b = msg(MS_AMTOR | MS_PRIVATE | MS_STATIC, 0);
    // The header put back behind its records, as a crash before it reached the disk leaves it.
    uint8_t h[4] = {1, 0, 0, 0};
    std::FILE* fp = std::fopen("MESSAGES/MSDIR.VRD", "r+b");
    std::fseek(fp, MO_NUMBER, SEEK_SET);
    std::fwrite(h, 1, 4, fp);
    std::fclose(fp);
    dir_cache_drop();
    scrubup_mscf();
    EXPECT_EQ(last_message_number(), b);
}

TEST_F(scrub, a_failing_disk_leaves_the_old_directory_and_says_so) {
    msg(MS_AMTOR | MS_PRIVATE | MS_STATIC, 0);
    const int32_t gone = msg(MS_AMTOR | MS_PRIVATE | MS_CANCELLED, 0);
    // The syncs of a scrub: 1 TEMPMSCF.VRD, 2 its folder entry, 3 the old
    // directory's commit, 4 the folder after MSDIR.OLD is linked, 5 the
    // folder after the rename.
    struct fault {
        int write, sync, rename;
        const char* logged;
        bool replaced; // the new directory is in place (the rename was made)
    } faults[] = {
        {1, 0, 0, "TEMPMSCF.VRD write failure, MSDIR.VRD kept", false},
        {0, 1, 0, "TEMPMSCF.VRD write failure, MSDIR.VRD kept", false},
        {0, 2, 0, "TEMPMSCF.VRD write failure, MSDIR.VRD kept", false}, // the folder entry
        // MSDIR.OLD linked, its folder not synced: never a copy over the
        // live directory's second name.
        {0, 4, 0, "folder sync failure, MSDIR.VRD kept", false},
        {0, 0, 1, "rename failure, MSDIR.VRD kept", false},
        // Renamed, the folder not synced: the new directory is the one in
        // use, and the dropped texts are archived with it.
        {0, 5, 0, "folder sync failure after the rename", true},
    };
    for (const auto& f : faults) {
        SCOPED_TRACE(f.logged);
        std::filesystem::remove("ERRLOG");
        if (!store.mcf) open_mcf();
        const std::string before = read_file("MESSAGES/MSDIR.VRD");
        fake_files disk;
        disk.fail_write = f.write;
        disk.fail_sync = f.sync;
        disk.fail_rename = f.rename;
        files_install(&disk);
        EXPECT_ERR_LOG(scrubup_mscf(), f.logged);
        files_install(nullptr);
        EXPECT_EQ(disk.failed, 1);
        EXPECT_FALSE(std::filesystem::exists("MESSAGES/TEMPMSCF.VRD"));
        EXPECT_EQ(std::filesystem::exists("MESSAGES/" + std::to_string(gone)), !f.replaced);
        EXPECT_EQ(std::filesystem::exists("ARCHIVE/" + std::to_string(gone)), f.replaced);
        if (!f.replaced) {
            EXPECT_EQ(read_file("MESSAGES/MSDIR.VRD"), before);
            continue;
        }
        store_reset();
        open_mcf();
        EXPECT_EQ(listed().size(), 1u);
        EXPECT_EQ(last_message_number(), gone);
    }
}

TEST_F(scrub, a_dropped_message_already_archived_keeps_its_archived_text) {
    // A power cut that undid a scrub's rename but kept its archive moves
    // leaves a record whose text is in ARCHIVE only.
    const int32_t gone = msg(MS_AMTOR | MS_PRIVATE | MS_CANCELLED, 0);
    std::filesystem::rename("MESSAGES/" + std::to_string(gone), "ARCHIVE/" + std::to_string(gone));
    const std::string archived = read_file("ARCHIVE/" + std::to_string(gone));
    scrubup_mscf();
    EXPECT_EQ(read_file("ARCHIVE/" + std::to_string(gone)), archived);
}

// A damaged directory may hold a number twice: its text is archived once,
// and the second record does not put a bare note over it.
TEST_F(scrub, a_number_dropped_twice_archives_its_text_once) {
    const int32_t n = msg(MS_AMTOR | MS_PRIVATE | MS_CANCELLED, 0);
    mscb twin = add(MS_AMTOR | MS_PRIVATE | MS_CANCELLED);
    twin.number = n;
    update_mscb(&twin);
    EXPECT_EQ(scrubup_mscf().dropped, 2);
    const std::string archived = read_file("ARCHIVE/" + std::to_string(n));
    EXPECT_EQ(archived.rfind("Subject\r\ntext " + std::to_string(n), 0), 0u) << archived;
    EXPECT_EQ(archived.find("[Archived"), archived.rfind("[Archived")) << archived;
}

// The scrub tells the reopened directory the order of the records it wrote;
// it must be what a pass over them finds (a directory taken as in order
// when it is not would hide records from lookups by number).
TEST_F(scrub, the_reopened_directory_knows_the_order_a_fresh_start_finds) {
    struct row {
        std::vector<int32_t> numbers;
        std::vector<bool> cancelled;
    } rows[] = {
        {{1, 2, 3, 4}, {false, false, false, true}},
        {{1, 5, 3, 7}, {false, true, false, false}}, // the one out of order is dropped
        {{1, 5, 3, 7}, {false, false, false, false}},
        {{1, 2}, {true, true}}, // nothing kept
    };
    for (const auto& r : rows) {
        store_reset();
        empty_folders();
        open_mcf();
        for (size_t i = 0; i < r.numbers.size(); ++i) {
            mscb m = add(MS_AMTOR | MS_PRIVATE | (r.cancelled[i] ? MS_CANCELLED : MS_STATIC));
            m.number = r.numbers[i];
            update_mscb(&m);
        }
        scrubup_mscf();
        const bool sorted = store.sorted;
        const int32_t last = store.last_record_number;
        store_reset();
        open_mcf();
        EXPECT_EQ(sorted, store.sorted) << r.numbers[1];
        EXPECT_EQ(last, store.last_record_number) << r.numbers[1];
    }
}

TEST_F(scrub, start_up_recovers_a_directory_a_scrub_left_half_replaced) {
    msg(MS_AMTOR | MS_PRIVATE | MS_STATIC, 0);
    const int32_t last = msg(MS_AMTOR | MS_PRIVATE | MS_CANCELLED, 0);
    scrubup_mscf(); // MSDIR.VRD: one record, header `last`; MSDIR.OLD: both
    const std::string fresh = read_file("MESSAGES/MSDIR.VRD");
    const std::string old = read_file("MESSAGES/MSDIR.OLD");
    store_reset();
    struct row {
        bool temp, old;
        size_t records; // in the recovered directory; 0: nothing to recover from
    } rows[] = {{true, true, 1}, {true, false, 1}, {false, true, 2}, {false, false, 0}};
    for (const auto& r : rows) {
        std::filesystem::remove("MESSAGES/MSDIR.VRD");
        std::filesystem::remove("MESSAGES/TEMPMSCF.VRD");
        std::filesystem::remove("MESSAGES/MSDIR.OLD");
        if (r.temp) write_file("MESSAGES/TEMPMSCF.VRD", fresh);
        if (r.old) write_file("MESSAGES/MSDIR.OLD", old);
        EXPECT_EQ(recover_mcf(), r.records != 0);
        if (r.records == 0) {
            EXPECT_FALSE(std::filesystem::exists("MESSAGES/MSDIR.VRD"));
            continue;
        }
        EXPECT_EQ(open_mcf(), last);
        EXPECT_EQ(listed().size(), r.records);
        EXPECT_EQ(get_message_number(), last + 1);
        store_reset();
    }
    // With a directory in place nothing is touched.
    write_file("MESSAGES/TEMPMSCF.VRD", "junk");
    EXPECT_FALSE(recover_mcf());
}

} // namespace
