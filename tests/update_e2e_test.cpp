// The real program in tmux: the manager's UPDATE scrubs a store of 2,000
// messages, runs UPDATE.BAT and restarts in place; the restarted program
// lists the kept messages and goes on numbering after the old header.
#include "core/state.h"
#include "store/test_dir_image.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/tmux.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include "tests/support/build_paths.h"
#include <string>

namespace {

constexpr int32_t records = 2000;

bool screen_has(e2e::tmux_server& t, const std::string& text) {
    return t.capture("mbx").find(text) != std::string::npos;
}

TEST(update_e2e, update_scrubs_runs_update_bat_and_restarts_with_the_numbering_kept) {
    if (!e2e::have_tmux()) GTEST_SKIP() << "tmux is not installed";
    const std::string binary = std::string(binary_dir()) + "/hfmbx-pk232";
    ASSERT_EQ(::access(binary.c_str(), X_OK), 0) << binary << " is not built";

    scratch_dir station;
    station.write("ORBE.CNF", "MYCALL=W1AW\r\nMYSELCAL=WAAW\r\nAMTPORT=-1\r\n");
    station.write("UPDATE.BAT", "echo ran >> UPDATE.RAN\n");
    core.now = 1700000000;
    station.write("MESSAGES/MSDIR.VRD", dir_image(records, records, [&](int32_t i) {
                      const bool gone = i % 10 == 0;
                      const uint16_t flags =
                          MS_AMTOR | MS_PRIVATE | (gone ? MS_CANCELLED : MS_STATIC);
                      mscb m;
                      init_mscb(m, flags, i, "N1XYZ", "", "N0CALL", "");
                      m.flags = flags;
                      m.size = 20;
                      station.write("MESSAGES/" + std::to_string(i),
                                    "Subject " + std::to_string(i) + "\r\ntext\r\n");
                      return m;
                  }));
    e2e::tmux_server t("hfmbx-upd-" + std::to_string(::getpid()));
    ASSERT_TRUE(t.window("mbx", station.path(), "env LANG=C.UTF-8 " + binary + "; sleep 30"));
    ASSERT_TRUE(e2e::wait_for([&] { return screen_has(t, "Next Message: 002001"); }, 30))
        << t.capture("mbx");
    const int pid = t.child_pid("mbx");
    t.keys("mbx", "UPDATE");
    // The restarted program draws a fresh screen: the typed command and the
    // standby line are gone, the banner is back.
    ASSERT_TRUE(e2e::wait_for(
        [&] {
            return station.exists("UPDATE.RAN") && screen_has(t, "Press TAB key...") &&
                   !screen_has(t, "UPDATE") && !screen_has(t, "Standby for Update");
        },
        30))
        << t.capture("mbx");
    EXPECT_EQ(station.read("UPDATE.RAN"), "ran\n");
    EXPECT_EQ(t.child_pid("mbx"), pid); // the same process, a fresh program
    EXPECT_EQ(station.read("MESSAGES/MSDIR.VRD").size(), (records - records / 10 + 1u) * MSCB_SIZE);
    EXPECT_TRUE(station.exists("MESSAGES/MSDIR.OLD"));
    EXPECT_TRUE(station.exists("ARCHIVE/2000"));
    EXPECT_FALSE(station.exists("MESSAGES/2000"));
    EXPECT_NE(station.read("ARCHIVE/10").find("[Archived:"), std::string::npos);
    // The restarted program: the number after the old header, the kept list.
    EXPECT_TRUE(e2e::wait_for([&] { return screen_has(t, "Next Message: 002001"); }, 30))
        << t.capture("mbx");
    t.keys("mbx", "L");
    EXPECT_TRUE(e2e::wait_for([&] { return screen_has(t, "1999 P"); }, 30)) << t.capture("mbx");
    EXPECT_FALSE(screen_has(t, "2000 P"));
    ::kill(pid, SIGTERM);
}

} // namespace
