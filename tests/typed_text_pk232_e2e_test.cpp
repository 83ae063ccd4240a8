// Text typed in keyboard mode on hfmbx-pk232 while the caller holds the turn,
// against pk232emu in tmux: 900 and 10,000 characters reach the caller whole
// and in order once it hands the turn over.
#include "tests/support/pk232_station.h"
#include "tests/support/tmux.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace e2e;

// Numbered words, `chars` characters with their blanks.
std::string numbered_words(size_t chars, const std::string& tag) {
    std::string t;
    for (int n = 0; t.size() < chars; ++n) t += tag + std::to_string(n) + " ";
    return t;
}

std::vector<std::string> words_of(const std::string& s) {
    std::vector<std::string> w;
    std::istringstream in(s);
    for (std::string x; in >> x;) w.push_back(x);
    return w;
}

// Text without its blanks and line ends: the emulator's log breaks the
// mailbox's text into lines where its buffer ran empty, and the keyboard
// line wraps typed text at a blank.
std::string packed(const std::string& s) {
    std::string p;
    for (char c : s)
        if (c != ' ' && c != '\r' && c != '\n') p += c;
    return p;
}

// What the mailbox put on the air since `from` in the emulator's log, packed.
std::string aired(const std::string& log, size_t from) {
    std::string text;
    for (const std::string& line : lines_of(log.substr(from)))
        if (line.rfind("MBX: ", 0) == 0) text += line.substr(5);
    return packed(text);
}

TEST(typed_text_e2e_pk232, TextTypedWhileTheCallerHoldsTheTurnReachesItWhole) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    ASSERT_EQ(pk232_missing(), "");
    tmux_server t("hfmbx-typed-" + std::to_string(::getpid()));
    pk232_station s(t, "typed");
    ASSERT_TRUE(s.start("N0CALL", "NCLL", "--speed 5", "AMODE=0\r\n")) << s.log();
    ASSERT_TRUE(s.ready()) << s.screen();
    s.emu("/link");
    ASSERT_TRUE(s.saw("ARQ link up with W1XYZ, remote sending")) << s.log();
    ASSERT_TRUE(wait_for([&] { return s.link_status().substr(0, 8) == "RCV/ARQ/"; }, 20));

    struct row {
        size_t chars;
        const char* tag;
    };
    for (row r : {row{900, "A"}, row{10'000, "B"}}) {
        SCOPED_TRACE(r.chars);
        const std::string text = numbered_words(r.chars, r.tag);
        const size_t from = s.log().size();
        for (size_t i = 0; i < text.size(); i += 500) s.type(text.substr(i, 500));
        // Everything typed has reached the keyboard window before the caller
        // hands over: the last word is on the screen.
        const std::string last = words_of(text).back();
        ASSERT_TRUE(s.on_screen(last, 120)) << s.screen();
        EXPECT_EQ(aired(s.log(), from), "") << "sent while the caller held the turn";
        s.emu("/over");
        const std::string want = packed(text);
        ASSERT_TRUE(wait_for([&] { return aired(s.log(), from).size() >= want.size(); },
                             static_cast<int>(r.chars / 50) + 60))
            << aired(s.log(), from).size() << " of " << want.size();
        EXPECT_TRUE(aired(s.log(), from) == want)
            << "the text on the air differs from the text typed";
        // The caller takes the turn again for the next row.
        s.emu("/brk");
        ASSERT_TRUE(s.saw("turn: remote sends")) << s.log();
        ASSERT_TRUE(wait_for([&] { return s.link_status().substr(0, 8) == "RCV/ARQ/"; }, 20));
    }
}

} // namespace
