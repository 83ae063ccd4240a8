// The scrub killed at random moments: a child process scrubs a store of
// 20,000 records and is killed by SIGKILL after a random delay; each start
// afterwards (recover_mcf, open_mcf) must list every kept message and issue
// the number after the old header.
#include "store/find.h"
#include "store/scrub.h"
#include "store/test_dir_image.h"
#include "store/test_station.h"

#include <chrono>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace {

constexpr int32_t records = 20000;

class scrub_kill : public test_station {
  public:
    // The directory and the texts of the dropped (every tenth, cancelled).
    void build() {
        store_reset();
        empty_folders();
        const std::string bytes = dir_image(records, records, [](int32_t i) {
            const bool gone = i % 10 == 0;
            const uint16_t flags = MS_AMTOR | MS_PRIVATE | (gone ? MS_CANCELLED : MS_STATIC);
            mscb m;
            init_mscb(m, flags, i, "N1XYZ", "", "N0CALL", "");
            m.flags = flags;
            if (gone || i % 10 == 5)
                write_file("MESSAGES/" + std::to_string(i), "Subject\r\ntext\r\n");
            return m;
        });
        write_file("MESSAGES/MSDIR.VRD", bytes);
    }
    // Scrubs in a child killed after `delay` (never when negative); the
    // child's run time in microseconds.
    long scrub_in_child(long delay_us) {
        auto t0 = std::chrono::steady_clock::now();
        pid_t pid = fork();
        if (pid == 0) {
            open_mcf();
            scrubup_mscf();
            _exit(0);
        }
        if (delay_us >= 0) {
            usleep(static_cast<useconds_t>(delay_us));
            kill(pid, SIGKILL);
        }
        int status;
        waitpid(pid, &status, 0);
        return static_cast<long>(std::chrono::duration_cast<std::chrono::microseconds>(
                                     std::chrono::steady_clock::now() - t0)
                                     .count());
    }
};

TEST_F(scrub_kill, every_kept_message_survives_a_kill_at_any_moment) {
    build();
    const long whole = scrub_in_child(-1);
    std::mt19937 rng(12345);
    std::uniform_int_distribution<long> at(0, whole + whole / 5);
    for (int round = 0; round < 12; ++round) {
        build();
        const long delay = at(rng);
        SCOPED_TRACE("killed after " + std::to_string(delay) + " of " + std::to_string(whole) +
                     " us");
        scrub_in_child(delay);
        recover_mcf();
        ASSERT_EQ(open_mcf(), records);
        std::vector<char> seen(records + 1, 0);
        for (mscb* m = find_mscb(FM_MINNUM | FM_CANCELLED, 0xFFFF, 1, nullptr, false); m;
             m = find_mscb(0, 0, 0, nullptr, false)) {
            ASSERT_TRUE(m->number >= 1 && m->number <= records);
            ASSERT_EQ(seen[m->number]++, 0) << "listed twice: " << m->number;
        }
        int missing = 0;
        for (int32_t i = 1; i <= records; ++i) missing += i % 10 != 0 && !seen[i];
        EXPECT_EQ(missing, 0);
        // Kept texts stay where they are; a dropped one is in one place only.
        int moved = 0, doubled = 0;
        for (int32_t i = 5; i <= records; i += 10)
            moved += !std::filesystem::exists("MESSAGES/" + std::to_string(i));
        for (int32_t i = 10; i <= records; i += 10)
            doubled += std::filesystem::exists("MESSAGES/" + std::to_string(i)) &&
                       std::filesystem::exists("ARCHIVE/" + std::to_string(i));
        EXPECT_EQ(moved, 0);
        EXPECT_EQ(doubled, 0);
        EXPECT_EQ(get_message_number(), records + 1);
    }
}

} // namespace
