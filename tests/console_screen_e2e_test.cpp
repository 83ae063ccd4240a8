// The real program in a terminal: start-up screen at 80 x 25 in tmux, then
// the end on SIGTERM with status 0.
#include "tests/support/scratch_dir.h"
#include "tests/support/tmux.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include "tests/support/build_paths.h"
#include <cctype>
#include <string>
#include <vector>

namespace {

// Returns n copies of the box-drawing horizontal line that the screen draws between the fields of
// its top and bottom rows; the rows below are compared with the capture byte for byte.
std::string hlines(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "\u2500";
    return s;
}

TEST(console_e2e, start_up_screen_at_80x25_and_end_on_sigterm) {
    if (!e2e::have_tmux()) GTEST_SKIP() << "tmux is not installed";
    const std::string binary = std::string(binary_dir()) + "/hfmbx-pk232";
    ASSERT_EQ(::access(binary.c_str(), X_OK), 0) << binary << " is not built";

    scratch_dir station;
    station.write("ORBE.CNF", "MYCALL=W1AW\r\nMYSELCAL=WAAW\r\nAMTPORT=-1\r\n");
    e2e::tmux_server t("hfmbx-e2e-" + std::to_string(::getpid()));
    // The shell records the program's exit status once it has ended.
    ASSERT_TRUE(t.window("mbx", station.path(),
                         "env -u TZ LANG=C.UTF-8 " + binary + "; echo $? > exit_status"));

    // The clock at column 32, in GMT with no TZ ('#' stands for a digit).
    const std::string row1 =
        "ORBE:MBO/SBY:****" + hlines(14) + "##/##/## ####GMT" + hlines(22) + "XXX/XXX/XXX";
    // True when s is as long as pattern, each '#' meets a digit and every other character matches
    // exactly: "1234" fits "####", "12a4" does not. The cast to unsigned char keeps the bytes of
    // the multibyte line characters valid for isdigit.
    auto fits = [](const std::string& s, const std::string& pattern) {
        if (s.size() != pattern.size()) return false;
        for (size_t i = 0; i < s.size(); ++i)
            if (pattern[i] == '#' ? !std::isdigit(static_cast<unsigned char>(s[i]))
                                  : s[i] != pattern[i])
                return false;
        return true;
    };
    const std::string row21 =
        "KBD:Channel" + hlines(18) + "Next Message: 000001" + hlines(25) + "PTR:NC";
    std::vector<std::string> rows;
    // Retakes the capture until row 1, row 21 and the version line on row 4 all match, or the 30
    // runs out; rows keeps the last capture so that a failure can print it.
    bool shown = e2e::wait_for(
        [&] {
            rows = e2e::lines_of(t.capture("mbx"));
            return rows.size() >= 21 && fits(rows[0], row1) && rows[20] == row21 &&
                   rows[3].rfind("ORBE Version 2.09", 0) == 0;
        },
        30);
    std::string screen;
    for (auto& r : rows) screen += r + "\n";
    ASSERT_TRUE(shown) << screen;
    EXPECT_EQ(rows[2], "Orbeline");
    EXPECT_EQ(rows[4], "Press TAB key...");

    // This is the program under the window's shell, not the shell itself: the shell must live on
    // to write the exit status, which is 0 only when the program ended by itself on SIGTERM and
    // was not killed by it.
    pid_t pid = t.child_pid("mbx");
    ASSERT_GT(pid, 0) << "no program under the window's shell";
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_TRUE(e2e::wait_for([&] { return station.exists("exit_status"); }, 30));
    EXPECT_EQ(station.read("exit_status"), "0\n");
}

} // namespace
