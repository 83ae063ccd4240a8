// hfmbx-esc against escemu and hfmbx-word against wordemu, each pair on a
// pseudo-terminal in tmux: the controller's set-up in its order, the status
// line following the emulator's link, a caller's visit (greeting and
// who-are-you, answerback, login with registration, a message sent and read,
// logout ending the link) with the remote's text on the screen, and the
// controller left taking no calls when the program ends.
#include "tests/support/scratch_dir.h"
#include "tests/support/tmux.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include "tests/support/build_paths.h"
#include <cctype>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace e2e;

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

struct serial_build {
    const char* program;
    const char* emulator;
    std::vector<std::string> setup; // emulator log lines, in this order
    const char* quiet;              // what the emulator logs once the program ended
};

void PrintTo(const serial_build& b, std::ostream* os) {
    *os << b.program;
}

class serial_build_e2e : public ::testing::TestWithParam<serial_build> {};

TEST_P(serial_build_e2e, StartupCallerVisitAndEndAgainstTheEmulator) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    const serial_build& b = GetParam();
    const std::string bin = binary_dir();
    const std::string mbx = bin + "/" + b.program;
    const std::string emu = bin + "/tools/" + b.emulator + "/" + b.emulator;
    ASSERT_EQ(::access(mbx.c_str(), X_OK), 0) << mbx;
    ASSERT_EQ(::access(emu.c_str(), X_OK), 0) << emu;

    scratch_dir station;
    tmux_server t(std::string(b.program) + "-" + std::to_string(::getpid()));
    const std::string dir = station.path();
    ASSERT_TRUE(t.window("emu", dir, emu + " --path-file dev --speed 20 > emu.log 2>&1"));
    ASSERT_TRUE(wait_for([&] { return station.exists("dev"); }, 10));
    std::string dev = station.read("dev");
    dev.erase(dev.find_last_not_of("\n") + 1);
    station.write("ORBE.CNF", "MYCALL=N0CALL\r\nMYSELCAL=NCLL\r\nAMTPORT=1\r\nAMTDEV=" + dev +
                                  "\r\nALOG=NONE\r\n");
    ASSERT_TRUE(t.window("mbx", dir,
                         "env LANG=C.UTF-8 LSAN_OPTIONS=detect_leaks=0 " + mbx +
                             "; echo $? > exit_status"));

    auto emu_log = [&] { return station.read("emu.log"); };
    ASSERT_TRUE(wait_for([&] { return emu_log().find(b.setup.back()) != std::string::npos; }, 30))
        << emu_log();
    const std::string missing = out_of_order(emu_log(), b.setup);
    ASSERT_EQ(missing, "") << "missing or out of order: " << missing << "\n" << emu_log();

    std::string screen;
    EXPECT_TRUE(wait_for([&] { return status_of(screen = t.capture("mbx")) == "RCV/FEC/SBY"; }, 20))
        << screen;

    // A caller's visit: the link comes up, the mailbox greets the caller and
    // asks who-are-you, which the remote answers; the unknown call logs in,
    // confirms its call, is registered and told its traffic, sends a message
    // (to itself), reads it, and logs out, which ends the link.
    t.keys("emu", "/link W1XYZ WXYZ");
    EXPECT_TRUE(
        wait_for([&] { return status_of(screen = t.capture("mbx")).find("/ARQ/") == 3; }, 20))
        << screen;
    // Each line of the caller, the answer it waits for (none: the next line
    // follows at once), and what the mailbox's screen then shows received.
    struct step {
        std::string line, answer, shown;
    };
    const std::vector<step> visit = {
        {"", "DE N0CALL ORBE 2.08 STANDBY <WRU>", ""},
        {"", ".PLEASE LOGIN+?", "DE W1XYZ WXYZ+?"},
        {"LOGIN W1XYZ", "PLEASE CONFIRM YOUR CALL 'W1XYZ' - YES/NO+?", "LOGIN W1XYZ"},
        {"YES", "W1XYZ DE N0CALL QRU GA+?", "YES"},
        {"V", "ORBE 2.08 HFMBX-", ""}, // the version of the 2.08 builds
        {"SP W1XYZ", "YES/NO+?", "SP W1XYZ"},
        {"YES", "MSG NR 1 SEND SUBJ/MSG+?", ""},
        {"LUNCH ON SUNDAY", "", ""},
        {"ARE YOU FREE AT NOON?", "", ""},
        {"NNNN", "NR 1 FILED GA+?", "ARE YOU FREE AT NOON?"},
        {"R 1", "ZCZC NR 1 FROM W1XYZ", "R 1"},
        {"", "ARE YOU FREE AT NOON?", ""},
        {"LOGOUT", "W1XYZ DE N0CALL SK", "LOGOUT"},
    };
    size_t from = 0;
    for (const step& st : visit) {
        SCOPED_TRACE(st.line + " -> " + st.answer);
        if (!st.line.empty()) t.keys("emu", st.line);
        if (st.answer.empty()) continue;
        EXPECT_TRUE(wait_for(
            [&] { return upper(emu_log()).find("MBX: " + st.answer, from) != std::string::npos; },
            30))
            << emu_log() << "mailbox's screen:\n"
            << t.capture("mbx");
        from = upper(emu_log()).find("MBX: " + st.answer, from);
        if (from == std::string::npos) return;
        if (st.shown.empty()) continue;
        screen = t.capture("mbx");
        EXPECT_NE(screen.find(st.shown), std::string::npos) << st.shown << " received:\n" << screen;
    }
    EXPECT_TRUE(wait_for([&] { return status_of(screen = t.capture("mbx")) == "RCV/FEC/SBY"; }, 20))
        << screen;
    EXPECT_NE(station.read("USERS.VRD").find("W1XYZ"), std::string::npos) << "registered";
    EXPECT_NE(station.read("MESSAGES/1").find("ARE YOU FREE AT NOON?"), std::string::npos)
        << "filed";

    // SIGTERM: the controller is left taking no calls, the program ends with 0.
    int pid = t.child_pid("mbx");
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_TRUE(wait_for([&] { return station.read("exit_status") == "0\n"; }, 20))
        << station.read("exit_status");
    t.keys("emu", "/link W1XYZ WXYZ");
    EXPECT_TRUE(wait_for([&] { return emu_log().find(b.quiet) != std::string::npos; }, 20))
        << emu_log();
}

INSTANTIATE_TEST_SUITE_P(
    builds, serial_build_e2e,
    ::testing::Values(serial_build{"hfmbx-esc",
                                   "escemu",
                                   {"SELCAL NCLL", "command INCLLL0N0T90A"},
                                   "no answer, the controller is reading a command (ESC)"},
                      serial_build{"hfmbx-word",
                                   "wordemu",
                                   {"command ECHO 0", "command SEL NCLL", "command TIM 90",
                                    "command LIN 0", "command WRU 0", "command NEW 0",
                                    "command LCA 1", "command LFA 0", "command THR 4",
                                    "command STA"},
                                   "the controller's SELCAL is XXXX"}),
    [](const ::testing::TestParamInfo<serial_build>& i) { return std::string(i.param.emulator); });

} // namespace
