// The scrub on a failing disk, step by step: every write, sync, rename, link
// and remove the scrub makes is failed in turn (with EIO, with ENOSPC, and
// with a disk that stays full from that step on), on a file system with hard
// links and on one without. After each, the station starts afresh: every
// message the scrub keeps is listed and readable, every listed message has
// its text, no text is lost, no number is issued twice, and MSDIR.VRD
// decodes.
#include "platform/files.h"
#include "store/dir_io.h"
#include "store/find.h"
#include "store/scrub.h"
#include "store/test_station.h"

#include <map>
#include <set>
#include <vector>

namespace {

constexpr int64_t day = 86400;

class scrub_sweep : public test_station {
  public:
    std::map<int32_t, std::string> texts; // every message and its text
    std::set<int32_t> kept;               // the messages the scrub keeps
    int32_t last = 0;                     // the last number issued before the scrub

    // A station with kept and dropped messages, and the MSDIR.OLD of an
    // earlier scrub.
    void build() {
        store_reset();
        std::filesystem::remove_all("MESSAGES");
        std::filesystem::remove_all("ARCHIVE");
        std::filesystem::create_directory("MESSAGES");
        std::filesystem::create_directory("ARCHIVE");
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

    // The scrub on `disk`; an err_log or a fatal error ends it as a restart would.
    void scrub_on(fake_files& disk) {
        files_install(&disk);
        try {
            scrubup_mscf();
        } catch (const process_exit&) {
        }
        files_install(nullptr);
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
    struct kind {
        const char* name;
        int fake_files::*fail;
        int fake_files::*count;
    } kinds[] = {{"write", &fake_files::fail_write, &fake_files::writes},
                 {"sync", &fake_files::fail_sync, &fake_files::syncs},
                 {"rename", &fake_files::fail_rename, &fake_files::renames},
                 {"link", &fake_files::fail_link, &fake_files::links},
                 {"remove", &fake_files::fail_remove, &fake_files::removes}};
    struct mode {
        const char* name;
        int error;
        bool and_later;
    } modes[] = {
        {"EIO", EIO, false}, {"ENOSPC", ENOSPC, false}, {"full from then on", ENOSPC, true}};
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

} // namespace
