// The real hfmbx-pk232 in its local session, a caller filing messages one
// after another, killed with SIGKILL at a random moment, again and again.
// After every kill each message whose "Nr N Filed" was on the screen before
// the kill is on disk under its number: a record that is not cancelled,
// with the size of its file, and a file that begins with its subject; and
// no number is on two records.
#include "tests/support/msdir_image.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/tmux.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include "tests/support/build_paths.h"
#include <cstdint>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>

namespace {

using namespace e2e;

// The number after the last `before` on the screen, 0 when none.
int32_t last_number_after(const std::string& screen, const std::string& before) {
    size_t at = lower(screen).rfind(before);
    return at == std::string::npos ? 0 : std::atoi(screen.c_str() + at + before.size());
}

TEST(filing_crash_e2e, every_acknowledged_message_survives_a_kill) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    const std::string mbx = std::string(binary_dir()) + "/hfmbx-pk232";
    ASSERT_EQ(::access(mbx.c_str(), X_OK), 0);
    scratch_dir station;
    station.write("ORBE.CNF", "MYCALL=N0CALL\r\nMYSELCAL=NCLL\r\nAMTPORT=-1\r\nALOG=NONE\r\n");
    tmux_server t("hfmbx-crash-" + std::to_string(::getpid()));
    std::mt19937 rng(std::random_device{}());
    std::map<int32_t, std::string> acked; // number -> subject
    int subject_no = 0;

    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string win = "m" + std::to_string(round);
        ASSERT_TRUE(t.window(win, station.path(), "env LANG=C.UTF-8 " + mbx));
        std::string screen;
        ASSERT_TRUE(wait_for(
            [&] { return (screen = t.capture(win)).find("Next Message") != std::string::npos; },
            20))
            << screen;
        auto key = [&](const char* k) { sh(t.tmux + "send-keys -t t:" + win + " " + k); };
        key("Tab");
        key("'{'");
        key("F5");
        ASSERT_TRUE(wait_for(
            [&] { return lower(screen = t.capture(win)).find("standby") != std::string::npos; },
            20))
            << screen;
        // The answerback logs a registered caller in; the first time the
        // call is registered through LOGIN.
        auto shows = [&](const char* text) {
            return wait_for(
                [&] { return lower(screen = t.capture(win)).find(text) != std::string::npos; }, 25);
        };
        t.keys(win, "DE W1XYZ+?");
        ASSERT_TRUE(wait_for(
            [&] {
                screen = lower(t.capture(win));
                return screen.find("please login+?") != std::string::npos ||
                       screen.find("w1xyz de n0call") != std::string::npos;
            },
            25))
            << screen;
        if (screen.find("w1xyz de n0call") == std::string::npos) {
            t.keys(win, "LOGIN W1XYZ+?");
            ASSERT_TRUE(shows("yes/no+?")) << screen;
            t.keys(win, "YES+?");
            ASSERT_TRUE(shows("w1xyz de n0call")) << screen;
        }
        // Messages one after another; the kill comes after a random step.
        const int kill_after = std::uniform_int_distribution<int>(0, 24)(rng);
        int32_t open_number = 0;
        std::string subject;
        for (int step = 0;; ++step) {
            switch (step % 6) {
            case 0: t.keys(win, "SP N1XYZ+?"); break;
            case 1:
                t.keys(win, "YES+?");
                wait_for([&] { return last_number_after(t.capture(win), "msg nr ") > open_number; },
                         5);
                open_number = last_number_after(t.capture(win), "msg nr ");
                break;
            case 2:
                subject = "CRASH SUBJECT " + std::to_string(++subject_no);
                t.keys(win, subject);
                break;
            case 3: t.keys(win, "first line of text"); break;
            case 4: t.keys(win, "second line of text"); break;
            case 5:
                t.keys(win, "NNNN");
                if (wait_for(
                        [&] {
                            return last_number_after(t.capture(win), "nr ") == open_number &&
                                   lower(t.capture(win)).rfind(" filed") != std::string::npos;
                        },
                        5) &&
                    lower(t.capture(win)).find("nr " + std::to_string(open_number) + " filed") !=
                        std::string::npos)
                    acked[open_number] = subject;
                break;
            }
            if (step >= kill_after) break;
        }
        // What the screen shows now was sent before the kill.
        screen = lower(t.capture(win));
        if (open_number &&
            screen.find("nr " + std::to_string(open_number) + " filed") != std::string::npos)
            acked[open_number] = subject;
        // The window's command replaced its shell: the pane's process is the program.
        int pid = t.child_pid(win);
        if (pid <= 0)
            pid = std::atoi(sh(t.tmux + "display -p -t t:" + win + " '#{pane_pid}'").c_str());
        ASSERT_GT(pid, 0);
        ASSERT_EQ(::kill(pid, SIGKILL), 0);
        ASSERT_TRUE(wait_for([&] { return ::kill(pid, 0) != 0; }, 10));

        std::set<int32_t> numbers;
        std::map<int32_t, mscb> by_number;
        for (const mscb& r : read_msdir(station.path()).records) {
            EXPECT_TRUE(numbers.insert(r.number).second) << "number on two records: " << r.number;
            by_number[r.number] = r;
        }
        for (const auto& [n, subj] : acked) {
            SCOPED_TRACE("message " + std::to_string(n));
            ASSERT_TRUE(by_number.count(n));
            const mscb& r = by_number[n];
            EXPECT_FALSE(r.flags & MS_CANCELLED) << "acknowledged but cancelled";
            const std::string text = station.read("MESSAGES/" + std::to_string(n));
            EXPECT_EQ(r.size, text.size());
            EXPECT_EQ(text.substr(0, subj.size() + 2), subj + "\r\n");
        }
    }
    EXPECT_GE(acked.size(), 5u) << "too few messages were filed to mean anything";
}

} // namespace
