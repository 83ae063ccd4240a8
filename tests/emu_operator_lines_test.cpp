// The operator's and the script's lines that every emulator runs on: the
// script's lines come without their line ends and comments, /wait and
// /expect hold the lines back, and /expect reports what it saw or missed,
// with capitals and small letters matched as the emulator asks.
#include "tools/emucommon/main_loop.h"
#include "tools/emucommon/operator_lines.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Runs operator_lines from a temporary script, records each line handed to the run callback in
// ran, and sets quit once that line is "/quit".
class emu_operator_lines : public ::testing::Test {
  protected:
    // Empty unless open_script made a file, so TearDown removes only a file this test made.
    std::string script_path;
    std::vector<std::string> ran;
    bool quit = false;

    void TearDown() override {
        if (!script_path.empty()) ::unlink(script_path.c_str());
    }
    // mkstemp makes a unique file, which is closed and then filled through ofstream. The ASSERTs
    // here end only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
    void open_script(operator_lines& lines, const std::string& text) {
        char name[] = "/tmp/emu_script_XXXXXX";
        int fd = ::mkstemp(name);
        ASSERT_GE(fd, 0);
        ::close(fd);
        script_path = name;
        std::ofstream(script_path) << text;
        ASSERT_TRUE(lines.open_script("emu", script_path));
    }
    void run(operator_lines& lines) {
        // The comma records the line first and then sets quit, which run is given as its stop
        // flag.
        lines.run([&](const std::string& l) { ran.push_back(l), quit = l == "/quit"; }, quit);
    }
    // What check() prints for `sent` at `now`.
    static std::string checked(operator_lines& lines, int64_t now, const std::string& sent,
                               bool case_blind) {
        ::testing::internal::CaptureStdout();
        lines.check(now, sent, case_blind);
        return ::testing::internal::GetCapturedStdout();
    }
};

// The comment and both blank lines (one of them CR LF) are dropped, the CR LF ends are cut, and
// nothing after /quit runs.
TEST_F(emu_operator_lines, ScriptLinesComeBareAndStopAtQuit) {
    operator_lines lines;
    ASSERT_NO_FATAL_FAILURE(open_script(lines, "/link\r\n# a comment\n\n\r\nGA+?\r\n/quit\n"
                                               "after the quit\n"));
    run(lines);
    EXPECT_EQ(ran, (std::vector<std::string>{"/link", "GA+?", "/quit"}));
    EXPECT_FALSE(lines.used_up()); // a line is left, and standard input is open
}

TEST_F(emu_operator_lines, WaitAndExpectHoldTheLinesBack) {
    operator_lines lines;
    ASSERT_NO_FATAL_FAILURE(open_script(lines, "one\ntwo\n"));
    // A five-second wait holds both script lines back. wait("0") ends it, but the expect then
    // holds them until check sees QRV in the sent text.
    lines.wait("5");
    run(lines);
    EXPECT_TRUE(ran.empty());
    lines.wait("0");
    lines.expect("QRV");
    run(lines);
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(checked(lines, mono_ms(), "DE W1XYZ QRV", false), "[emu] seen: QRV\n");
    run(lines);
    EXPECT_EQ(ran, (std::vector<std::string>{"one", "two"}));
    EXPECT_FALSE(lines.failed());
}

TEST_F(emu_operator_lines, ExpectSeesOrMissesTheText) {
    struct row {
        const char* name;
        const char* expect; // the /expect line's TEXT [SECS]
        std::string sent;
        bool case_blind;
        int64_t after_ms; // when checked, from now
        const char* printed;
    };
    // With no number, an expect fails once 30 s have passed (at 29 s nothing is printed, at 31 s
    // it has failed). A last word that is a number sets the limit in seconds and is left out of
    // the printed text.
    const row rows[] = {
        {"same case", "ga+?", "qrv ga+?", false, 0, "[emu] seen: ga+?\n"},
        {"case-blind", "ga+?", "QRV GA+?", true, 0, "[emu] seen: ga+?\n"},
        {"case counts: not yet failed", "ga+?", "QRV GA+?", false, 29'000, ""},
        {"case counts: failed after 30 s", "ga+?", "QRV GA+?", false, 31'000,
         "[emu] EXPECT FAILED: ga+?\n"},
        {"own time: failed", "73 SK 2", "", true, 3'000, "[emu] EXPECT FAILED: 73 SK\n"},
        {"own time: seen", "73 SK 2", "73 sk", true, 1'000, "[emu] seen: 73 SK\n"},
        {"a last word that is no number is text", "GA 2x", "GA 2X", true, 0, "[emu] seen: GA 2x\n"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        operator_lines lines;
        lines.expect(r.expect);
        EXPECT_EQ(checked(lines, mono_ms() + r.after_ms, r.sent, r.case_blind), r.printed);
        // failed() must be true exactly when check printed FAILED.
        EXPECT_EQ(lines.failed(), std::string(r.printed).find("FAILED") != std::string::npos);
    }
}

TEST_F(emu_operator_lines, EachExpectLooksBehindTheLastTextSeen) {
    operator_lines lines;
    // Each sent string here is the whole text so far. Once +? is seen in "GA+?", that same
    // occurrence cannot satisfy the next expect, which fails after its one second, while the later
    // +? in "GA+? QRV+?" does.
    lines.expect("+?");
    EXPECT_EQ(checked(lines, mono_ms(), "GA+?", false), "[emu] seen: +?\n");
    lines.expect("+? 1");
    EXPECT_EQ(checked(lines, mono_ms() + 2'000, "GA+?", false), "[emu] EXPECT FAILED: +?\n");
    lines.expect("+?");
    EXPECT_EQ(checked(lines, mono_ms(), "GA+? QRV+?", false), "[emu] seen: +?\n");
}

} // namespace
