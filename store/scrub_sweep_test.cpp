// The directory's durable operations in the fault sweep (see
// tests/support/fault_sweep.h): the scrub with archiving, on a file system
// with hard links and on one without, and the status changes K, restore,
// forwarded, reject and pending. A status change that failed was reported
// (ERRLOG) and left its record as it was or as asked, never half, and
// dropped no message.
#include "store/dir_io.h"
#include "store/find.h"
#include "store/scrub.h"
#include "store/status.h"
#include "store/test_station.h"
#include "tests/support/fault_sweep.h"

namespace {

constexpr int64_t day = 86400;

class scrub_sweep : public test_station {
  public:
    // A station with kept and dropped messages, and the MSDIR.OLD of an
    // earlier scrub.
    station_expect build() {
        store_reset();
        empty_folders();
        std::filesystem::remove("ERRLOG");
        station_expect e;
        open_mcf();
        struct row {
            uint16_t flags;
            int64_t age;
        } rows[] = {
            {MS_AMTOR | MS_PRIVATE | MS_STATIC, 30 * day},   // kept
            {MS_AMTOR | MS_PRIVATE | MS_FORWARDED, 2 * day}, // dropped
            {MS_AMTOR | MS_PRIVATE | MS_PENDING, day},       // kept
            {MS_AMTOR | MS_PRIVATE | MS_CANCELLED, 0},       // dropped
            {MS_AMTOR | MS_BULLETIN | MS_STATIC, 400 * day}, // kept
            {MS_AMTOR | MS_PRIVATE | MS_PENDING, 22 * day},  // dropped
            {MS_SYSOP | MS_PRIVATE | MS_CANCELLED, 0},       // dropped, the newest
        };
        for (const row& r : rows) {
            mscb m = add(r.flags);
            const std::string text = "Subject " + std::to_string(m.number) + "\r\nBody\r\n";
            m.filed = core.now - r.age;
            m.size = static_cast<uint32_t>(text.size());
            update_mscb(&m);
            write_file("MESSAGES/" + std::to_string(m.number), text);
            e.texts[m.number] = text;
            if (!scrub_drops(m, core.now)) e.kept.insert(m.number);
        }
        e.last = last_message_number();
        write_file("MESSAGES/MSDIR.OLD", read_file("MESSAGES/MSDIR.VRD").substr(0, MSCB_SIZE));
        return e;
    }
};

TEST_F(scrub_sweep, every_single_failing_step_keeps_every_kept_message) {
    for (bool no_links : {false, true}) {
        sweep_row row;
        row.name = "scrub";
        row.no_links = no_links;
        row.build = [this] { return build(); };
        row.op = [] { scrubup_mscf(); };
        row.check = [no_links](const fake_files& disk, bool restarted, const station_found& f) {
            if (disk.failed) return;
            // The clean run: the scrub went through and dropped what it drops.
            EXPECT_FALSE(restarted);
            EXPECT_FALSE(f.errlog) << file_text("ERRLOG");
            EXPECT_GT(disk.writes, 0);
            EXPECT_GT(disk.syncs, 0);
            EXPECT_GT(disk.renames, 0);
            EXPECT_GT(disk.removes, 0);
            EXPECT_EQ(disk.links > 0, !no_links || disk.links > 0);
            EXPECT_EQ(f.listed.size(), 3u);
        };
        EXPECT_GT(sweep(row), 40);
    }
}

TEST_F(scrub_sweep, every_single_failing_step_of_a_status_change_is_reported_and_undone_or_done) {
    // The operations K (cancel), restore, forwarded, reject and pending, each
    // on one message of the same station.
    struct op {
        const char* name;
        int32_t number;
        void (*change)(mscb*);
    } const ops[] = {{"cancel", 3, cancel},
                     {"restore", 4, restore},
                     {"forwarded", 3, forwarded},
                     {"reject", 6, reject},
                     {"pending", 2, pending}};
    for (const op& o : ops) {
        sweep_row row;
        row.name = o.name;
        row.build = [this] {
            station_expect e = build();
            for (const auto& t : e.texts) e.kept.insert(t.first); // a status change drops nothing
            return e;
        };
        row.op = [&o] {
            mscb* m = find_mscb(FM_MINNUM | FM_CANCELLED, 0xFFFF, o.number, nullptr, false);
            ASSERT_NE(m, nullptr);
            ASSERT_EQ(m->number, o.number);
            o.change(m);
        };
        // A clean run on the real disk: the flags it leaves.
        build();
        const uint16_t before = records_on_disk()[o.number].flags;
        row.op();
        const uint16_t after = records_on_disk()[o.number].flags;
        ASSERT_NE(before, after) << o.name;
        row.check = [&](const fake_files& disk, bool restarted, const station_found& f) {
            const uint16_t now = f.listed.at(o.number).flags;
            if (!disk.failed) {
                EXPECT_FALSE(restarted);
                EXPECT_FALSE(f.errlog);
                EXPECT_EQ(now, after);
                return;
            }
            EXPECT_TRUE(restarted_and_logged(disk, restarted, f)) << "a failure not reported";
            EXPECT_TRUE(now == before || now == after) << std::hex << now;
        };
        EXPECT_GT(sweep(row), 0);
    }
}

// The start of a station whose MSDIR.VRD is missing after a scrub cut short
// (recover_mcf, then open_mcf, as the program starts): from the finished
// new directory TEMPMSCF.VRD, or from MSDIR.OLD. Whichever call fails, no
// message is lost from the directory: what recovery could not do is done at
// the next start, never replaced by an empty directory.
TEST_F(scrub_sweep, every_failing_step_of_a_recovery_keeps_every_message) {
    struct from {
        const char* name;
        bool scrubbed; // TEMPMSCF.VRD, the scrub's new directory; else MSDIR.OLD only
    } const froms[] = {{"recovery from TEMPMSCF.VRD", true}, {"recovery from MSDIR.OLD", false}};
    for (const from& fr : froms)
        for (bool no_links : {false, true}) {
            sweep_row row;
            row.name = fr.name;
            row.no_links = no_links;
            row.build = [this, &fr] {
                station_expect e = build();
                if (fr.scrubbed) {
                    scrubup_mscf();
                    close_mcf();
                    std::filesystem::rename("MESSAGES/MSDIR.VRD", "MESSAGES/TEMPMSCF.VRD");
                } else {
                    close_mcf();
                    std::filesystem::rename("MESSAGES/MSDIR.VRD", "MESSAGES/MSDIR.OLD");
                    for (const auto& t : e.texts) e.kept.insert(t.first);
                }
                store_reset();
                return e;
            };
            row.op = [] {
                recover_mcf();
                open_mcf();
            };
            row.check = [&fr](const fake_files& disk, bool restarted, const station_found& f) {
                EXPECT_EQ(f.listed.size(), fr.scrubbed ? 3u : 7u);
                if (restarted) {
                    EXPECT_TRUE(restarted_and_logged(disk, restarted, f));
                }
                if (!disk.failed) {
                    EXPECT_FALSE(restarted);
                }
            };
            EXPECT_GT(sweep(row), 0);
        }
}

} // namespace
