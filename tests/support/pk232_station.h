// A whole station for end-to-end tests: hfmbx-pk232 and its pk232emu, each in
// a window of a tmux server of the test's own, in a scratch station
// directory; readers of the emulator's log (what went on the air) and of the
// mailbox's screen, and the keys and lines an operator would give them.
#pragma once
#include "tests/support/scratch_dir.h"
#include "tests/support/tmux.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

// USERS.VRD bytes with these calls and flags, registered long ago.
std::string register_of(const std::vector<std::pair<const char*, uint16_t>>& calls);

struct pk232_station {
    tmux_server& t;
    std::string name; // suffix of the station's two windows
    scratch_dir dir;
    size_t mark = 0; // the emulator's log is read on from here

    pk232_station(tmux_server& server, std::string station_name)
        : t(server), name(std::move(station_name)) {}

    // USERS.VRD with these calls and flags (registered long ago).
    void users(const std::vector<std::pair<const char*, uint16_t>>& calls) const;
    // Starts pk232emu with `options` and waits for its device; then the
    // mailbox with MYCALL, MYSELCAL, the emulator's device and `config`
    // lines, and waits until it has set its SELCAL in the controller.
    bool start(const std::string& mycall, const std::string& selcal,
               const std::string& options = "", const std::string& config = "");
    // SIGTERM to the mailbox; true when it ended with status 0.
    bool stop();

    std::string log() const { return dir.read("emu.log"); }
    std::string screen() const { return t.capture("mbx-" + name); }
    // The status line's link part ("RCV/FEC/SBY").
    std::string link_status() const;
    // Waits until the emulator's log shows `text` after the mark, and moves
    // the mark past it.
    bool saw(const std::string& text, int seconds = 30);
    // How often the log has `text` after the mark.
    int count(const std::string& text) const;

    // A line for the emulator: a command such as /link or the remote
    // station's text.
    void emu(const std::string& line) const;
    // The remote station sends `line`; waits until the mailbox's answer
    // has `answer` and the mailbox has handed the turn over.
    bool say(const std::string& line, const std::string& answer, int seconds = 30);
    // A key by its tmux name (Tab, Enter, F10) and typed text, for the mailbox.
    void key(const std::string& k) const;
    void type(const std::string& text) const;
};

} // namespace e2e
