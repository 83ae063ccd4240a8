// The directory's durable operations on a failing disk, step by step: for
// each operation of the table (the scrub, and the status changes K, restore,
// forwarded, reject, pending), every write, sync, rename, link and remove it
// makes is failed in turn (with EIO, with ENOSPC, and with a disk that stays
// full from that step on), on a file system with hard links and on one
// without. After each, the station starts afresh: every message that must
// stay is listed and readable, every listed message has its text, no text is
// lost, no number is issued twice, MSDIR.VRD decodes, and a status change
// that failed was reported (ERRLOG) and left its record as it was or as
// asked, never half.
#include "platform/files.h"
#include "store/dir_io.h"
#include "store/find.h"
#include "store/scrub.h"
#include "store/status.h"
#include "store/test_station.h"

#include <functional>
#include <map>
#include <set>
#include <vector>

namespace {

constexpr int64_t day = 86400;

// The kinds of call the fake disk fails, and the ways it fails them.
struct kind {
    const char* name;
    int fake_files::*fail;
    int fake_files::*count;
} const kinds[] = {{"write", &fake_files::fail_write, &fake_files::writes},
                   {"sync", &fake_files::fail_sync, &fake_files::syncs},
                   {"rename", &fake_files::fail_rename, &fake_files::renames},
                   {"link", &fake_files::fail_link, &fake_files::links},
                   {"remove", &fake_files::fail_remove, &fake_files::removes}};
struct mode {
    const char* name;
    int error;
    bool and_later;
} const modes[] = {
    {"EIO", EIO, false}, {"ENOSPC", ENOSPC, false}, {"full from then on", ENOSPC, true}};

class scrub_sweep : public test_station {
  public:
    std::map<int32_t, std::string> texts; // every message and its text
    std::set<int32_t> kept;               // the messages the scrub keeps
    int32_t last = 0;                     // the last number issued before the scrub

    // A station with kept and dropped messages, and the MSDIR.OLD of an
    // earlier scrub.
    void build() {
        store_reset();
        empty_folders();
        std::filesystem::remove("ERRLOG");
        texts.clear();
        kept.clear();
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
            m.filed = core.now - r.age;
            update_mscb(&m);
            const std::string text = "Subject " + std::to_string(m.number) + "\r\nBody\r\n";
            write_file("MESSAGES/" + std::to_string(m.number), text);
            texts[m.number] = text;
            if (!scrub_drops(m, core.now)) kept.insert(m.number);
        }
        last = last_message_number();
        write_file("MESSAGES/MSDIR.OLD", read_file("MESSAGES/MSDIR.VRD").substr(0, MSCB_SIZE));
    }

    // `op` on `disk`; an err_log or a fatal error ends it as a restart would.
    static void run_on(fake_files& disk, const std::function<void()>& op) {
        files_install(&disk);
        try {
            op();
        } catch (const process_exit&) {
        }
        files_install(nullptr);
    }
    void scrub_on(fake_files& disk) {
        run_on(disk, [] { scrubup_mscf(); });
    }

    // The flags of message n as MSDIR.VRD holds them (0: not listed).
    uint16_t flags_on_disk(int32_t n) {
        const std::string dir = read_file("MESSAGES/MSDIR.VRD");
        for (size_t i = 1; i < dir.size() / MSCB_SIZE; ++i) {
            mscb m;
            mscb_decode(reinterpret_cast<const uint8_t*>(dir.data()) + i * MSCB_SIZE, m);
            if (m.number == n) return m.flags;
        }
        return 0;
    }

    // A fresh start after the scrub, and what it must find.
    void check_after_restart() {
        store_reset();
        recover_mcf();
        open_mcf();
        const std::string dir = read_file("MESSAGES/MSDIR.VRD");
        ASSERT_GE(dir.size(), size_t{MSCB_SIZE});
        ASSERT_EQ(dir.size() % MSCB_SIZE, 0u);
        EXPECT_GE(last_message_number(), last);
        std::set<int32_t> listed;
        int32_t prev = 0;
        for (int32_t i = 1; i < static_cast<int32_t>(dir.size() / MSCB_SIZE); ++i) {
            mscb m;
            mscb_decode(reinterpret_cast<const uint8_t*>(dir.data()) + i * MSCB_SIZE, m);
            EXPECT_EQ(m.dir_pos, i * MSCB_SIZE);
            EXPECT_GT(m.number, prev); // in order, none twice
            prev = m.number;
            EXPECT_EQ(texts.count(m.number), 1u) << m.number;
            listed.insert(m.number);
        }
        for (int32_t n : kept) EXPECT_EQ(listed.count(n), 1u) << "kept but not listed: " << n;
        for (const auto& [n, text] : texts) {
            const std::string msg = "MESSAGES/" + std::to_string(n);
            const std::string arc = "ARCHIVE/" + std::to_string(n);
            if (listed.count(n)) {
                // Listed: readable where a reader looks for it.
                EXPECT_EQ(read_file(msg).substr(0, text.size()), text) << msg;
            } else {
                // Dropped: its text is in one of the two places.
                const bool in_msg = std::filesystem::exists(msg);
                EXPECT_EQ(read_file(in_msg ? msg : arc).substr(0, text.size()), text) << n;
            }
        }
        const int32_t next = get_message_number();
        EXPECT_GT(next, last);
        EXPECT_EQ(listed.count(next), 0u);
        EXPECT_FALSE(std::filesystem::exists("MESSAGES/" + std::to_string(next)));
        EXPECT_FALSE(std::filesystem::exists("ARCHIVE/" + std::to_string(next)));
    }
};

TEST_F(scrub_sweep, every_single_failing_step_keeps_every_kept_message) {
    int steps = 0;
    for (bool no_links : {false, true}) {
        // The steps a whole scrub takes on this file system.
        build();
        fake_files counted;
        counted.no_links = no_links;
        scrub_on(counted);
        ASSERT_FALSE(std::filesystem::exists("ERRLOG")) << read_file("ERRLOG");
        std::printf("[ scrub sweep ] %s:", no_links ? "no hard links" : "hard links");
        for (const kind& k : kinds) std::printf(" %d %ss", counted.*k.count, k.name);
        std::printf("\n");
        for (const kind& k : kinds) {
            const int total = counted.*k.count;
            if (!no_links && std::string(k.name) != "link") {
                EXPECT_GT(total, 0) << k.name;
            }
            for (const mode& md : modes)
                for (int at = 1; at <= total; ++at) {
                    SCOPED_TRACE(std::string(no_links ? "no hard links, " : "") + k.name + " " +
                                 std::to_string(at) + " of " + std::to_string(total) + ", " +
                                 md.name);
                    build();
                    fake_files disk;
                    disk.no_links = no_links;
                    disk.*k.fail = at;
                    disk.error = md.error;
                    disk.and_later = md.and_later;
                    scrub_on(disk);
                    EXPECT_GE(disk.failed, 1);
                    check_after_restart();
                    ++steps;
                    if (HasFailure()) return;
                }
        }
    }
    std::printf("[ scrub sweep ] %d failing steps covered\n", steps);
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
    int steps = 0;
    for (const op& o : ops) {
        const auto run = [&o] {
            mscb* m = find_mscb(FM_MINNUM | FM_CANCELLED, 0xFFFF, o.number, nullptr, false);
            ASSERT_NE(m, nullptr);
            ASSERT_EQ(m->number, o.number);
            o.change(m);
        };
        // A clean run: the steps it takes and the flags it leaves.
        build();
        const uint16_t before = flags_on_disk(o.number);
        fake_files counted;
        run_on(counted, run);
        ASSERT_FALSE(std::filesystem::exists("ERRLOG")) << o.name << ": " << read_file("ERRLOG");
        const uint16_t after = flags_on_disk(o.number);
        ASSERT_NE(before, after) << o.name;
        EXPECT_GT(counted.writes + counted.syncs, 0) << o.name;
        for (const kind& k : kinds)
            for (const mode& md : modes)
                for (int at = 1; at <= counted.*k.count; ++at) {
                    SCOPED_TRACE(std::string(o.name) + ": " + k.name + " " + std::to_string(at) +
                                 " of " + std::to_string(counted.*k.count) + ", " + md.name);
                    build();
                    fake_files disk;
                    disk.*k.fail = at;
                    disk.error = md.error;
                    disk.and_later = md.and_later;
                    run_on(disk, run);
                    EXPECT_GE(disk.failed, 1);
                    // Reported, never taken as done.
                    EXPECT_TRUE(std::filesystem::exists("ERRLOG"));
                    kept.clear();
                    for (const auto& t : texts) kept.insert(t.first); // nothing may go
                    check_after_restart();
                    const uint16_t now = flags_on_disk(o.number);
                    EXPECT_TRUE(now == before || now == after) << std::hex << now;
                    ++steps;
                    if (HasFailure()) return;
                }
    }
    std::printf("[ status sweep ] %d failing steps covered\n", steps);
}

} // namespace
