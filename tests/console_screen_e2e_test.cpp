// The real program in a terminal: start-up screen at 80 x 25 in tmux, then
// the end on SIGTERM with status 0.
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string run(const std::string& cmd) {
    std::string out;
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

std::vector<std::string> split_lines(const std::string& s) {
    std::vector<std::string> v;
    size_t start = 0;
    for (size_t i; (i = s.find('\n', start)) != std::string::npos; start = i + 1)
        v.push_back(s.substr(start, i - start));
    if (start < s.size()) v.push_back(s.substr(start));
    return v;
}

std::string hlines(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "\u2500";
    return s;
}

struct tmux_session {
    std::string tmux;
    explicit tmux_session(const std::string& name) : tmux("tmux -L " + name + " ") {}
    ~tmux_session() { run(tmux + "kill-server 2>/dev/null"); }
    std::string capture() { return run(tmux + "capture-pane -p 2>/dev/null"); }
    std::string query(const char* fmt) {
        std::string s = run(tmux + "display -p '" + fmt + "' 2>/dev/null");
        while (!s.empty() && s.back() == '\n') s.pop_back();
        return s;
    }
};

// Polls `probe` until it returns true or `seconds` pass.
template <typename F> bool wait_for(F probe, int seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (probe()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return probe();
}

TEST(console_e2e, start_up_screen_at_80x25_and_end_on_sigterm) {
    if (std::system("command -v tmux >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "tmux is not installed";
    const std::string binary = std::string(HFMBX_BINARY_DIR) + "/hfmbx-pk232";
    ASSERT_EQ(::access(binary.c_str(), X_OK), 0) << binary << " is not built";

    scratch_dir station;
    station.write("ORBE.CNF", "MYCALL=W1AW\r\nMYSELCAL=WAAW\r\nAMTPORT=-1\r\n");
    tmux_session t("hfmbx-e2e-" + std::to_string(::getpid()));
    // The shell records the program's exit status once it has ended.
    std::string start = t.tmux + "-u new -d -x 80 -y 25 -c '" + station.path() +
                        "' 'env LANG=C.UTF-8 " + binary + "; echo $? > exit_status'";
    ASSERT_EQ(std::system(start.c_str()), 0);

    const std::string row1 = "ORBE:MBO/SBY:****" + hlines(52) + "XXX/XXX/XXX";
    const std::string row21 =
        "KBD:Channel" + hlines(18) + "Next Message: 000001" + hlines(25) + "PTR:NC";
    std::vector<std::string> rows;
    bool shown = wait_for(
        [&] {
            rows = split_lines(t.capture());
            return rows.size() >= 21 && rows[0] == row1 && rows[20] == row21 &&
                   rows[3].rfind("ORBE Version 2.09", 0) == 0;
        },
        30);
    std::string screen;
    for (auto& r : rows) screen += r + "\n";
    ASSERT_TRUE(shown) << screen;
    EXPECT_EQ(rows[2], "Orbeline");
    EXPECT_EQ(rows[4], "Press TAB key...");

    // The program is the shell's one child.
    const std::string shell = t.query("#{pane_pid}");
    pid_t pid = 0;
    std::ifstream("/proc/" + shell + "/task/" + shell + "/children") >> pid;
    ASSERT_GT(pid, 0) << "no program under the shell " << shell;
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_TRUE(wait_for([&] { return station.exists("exit_status"); }, 30));
    EXPECT_EQ(station.read("exit_status"), "0\n");
}

} // namespace
