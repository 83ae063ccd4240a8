// A whole station for end-to-end tests: hfmbx-pk232 and its pk232emu, each in
// a window of a tmux server of the test's own, in a scratch station
// directory; readers of the emulator's log (what went on the air) and of the
// mailbox's screen, the keys and lines an operator would give them, and the
// register tool run on the station.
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

// Empty when hfmbx-pk232 and pk232emu are built; else the one missing.
std::string pk232_missing();

struct pk232_station {
    tmux_server& t;
    std::string name; // suffix of the station's two windows
    scratch_dir dir;
    size_t mark = 0;   // the emulator's log is read on from here
    std::string shown; // the screen at the last shows(), in small letters

    pk232_station(tmux_server& server, std::string station_name)
        : t(server), name(std::move(station_name)) {}
    // The programs end before their directory goes.
    ~pk232_station();
    pk232_station(const pk232_station&) = delete;
    pk232_station& operator=(const pk232_station&) = delete;

    // USERS.VRD with these calls and flags (registered long ago).
    void users(const std::vector<std::pair<const char*, uint16_t>>& calls) const;
    // Starts pk232emu with `options` (its --speed among them) and waits for
    // its device; then writes ORBE.CNF with MYCALL, MYSELCAL, the emulator's
    // device, no AMTOR time-out, no ALOG and the `config` lines, starts the
    // mailbox and waits until it has set its SELCAL in the controller.
    bool start(const std::string& mycall, const std::string& selcal,
               const std::string& options = "", const std::string& config = "");
    // Starts the mailbox alone (again after stop()) on the directory's ORBE.CNF.
    bool start_mailbox();
    // Waits for FEC standby on the status line, lets the set-up's last lines
    // reach the log, and reads the log on from its end.
    bool ready();
    // SIGTERM to the mailbox; true when it ended with status 0.
    bool stop() { return terminate() && exited(); }
    // SIGTERM to the mailbox; false when there is none to send it to.
    bool terminate() const;
    // Waits until the mailbox has ended with status 0.
    bool exited(int seconds = 20) const;
    // hfmbx-users run on the station: its output and "status=N".
    std::string users_tool(const std::string& args) const;

    std::string log() const { return dir.read("emu.log"); }
    std::string screen() const { return t.capture("mbx-" + name); }
    // The status line's link part ("RCV/FEC/SBY").
    std::string link_status() const { return status_of(screen()); }
    // Waits until the status line shows FEC standby.
    bool standby(int seconds = 30) const;
    // Waits until the mailbox's screen shows `text` as it is written.
    bool on_screen(const std::string& text, int seconds = 30) const;
    // Waits until the mailbox's screen in small letters shows `text`; keeps
    // that screen in `shown`.
    bool shows(const std::string& text, int seconds = 30);
    // Waits until the emulator's log shows `text` after the mark, and moves
    // the mark past it.
    bool saw(const std::string& text, int seconds = 30);
    // Waits until the whole log in small letters shows `text`.
    bool aired(const std::string& text, int seconds = 30) const;
    // How often the log has `text` after the mark.
    int count(const std::string& text) const;

    // A line for the emulator: a command such as /link or the remote
    // station's text.
    void emu(const std::string& line) const;
    // The remote station sends `line`; waits until the mailbox's answer
    // has `answer` and the mailbox has handed the turn over.
    bool say(const std::string& line, const std::string& answer, int seconds = 30);
    // The remote station sends `line`; waits until the mailbox's screen in
    // small letters shows `answer`.
    bool answered(const std::string& line, const std::string& answer, int seconds = 30);
    // The remote station sends a message: `command` confirmed with YES, the
    // `lines`, the end word; true once the screen shows message `nr` filed.
    // `kind` is what the prompt asks for ("nts route/msg" for traffic).
    bool sends(const std::string& command, int nr, const std::vector<std::string>& lines,
               const std::string& kind = "subj/msg");
    // A key by its tmux name (Tab, Enter, F10) and typed text, for the mailbox.
    void key(const std::string& k) const;
    void type(const std::string& text) const;
};

} // namespace e2e
