// A station of a kill or soak run: hfmbx-pk232 on a pseudo-terminal, its
// pk232emu on pipes, in a directory of its own; both on a clock that runs
// `rate` times as fast as the real one (libfaketime), so that the link's
// settling, the greeting and the change-overs take a fraction of their air
// time. The run's pump reads what every child prints and fires the kill
// that is due.
#pragma once
#include "air_log.h"
#include "children.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

// Thrown out of the pump once the armed kill has been made.
struct killed {};

struct run_clock {
    int rate = 1;           // the stations' seconds per real second
    std::string faketime;   // libfaketime.so.1, empty when not installed
    int64_t start_real = 0; // real seconds when the run began
    std::string rate_file;  // soak: FAKETIME_TIMESTAMP_FILE, so the rate can drop to 1
    // FAKETIME, LD_PRELOAD... for a child started now: its clock goes on
    // from the run's (start_real plus rate times the real seconds since).
    std::vector<std::string> env() const;
};

struct station {
    std::string dir, call, selcal;
    child emu, mbx;
    size_t mark = 0;        // awaits look in air.text from here
    bool mailbox_on = true; // the status line's mode word: MBO, not KSR
    air_log air;
};

struct run {
    std::string build; // the build folder (hfmbx-pk232, tools/pk232emu/pk232emu)
    run_clock clock;
    std::vector<station*> stations;
    std::mt19937_64 rng;
    // The kill: at this moment (steady clock) `on_kill` runs and the pump
    // throws `killed`. Not armed when zero.
    std::chrono::steady_clock::time_point kill_at{};
    std::function<void()> on_kill;
    bool verbose = false;

    // Reads output for up to `ms`; fires a due kill.
    void pump(int ms);
    // Pumps until `probe` holds or `seconds` (real) pass.
    bool until(const std::function<bool()>& probe, double seconds);
    // Waits until `s`'s air log has `text` behind the mark (case blind)
    // and moves the mark past it.
    // `seconds` 0: the time the mailbox's answer may take (300 of the
    // stations' seconds, 4 real ones at least).
    bool await(station& s, const std::string& text, double seconds = 0);
    // As await, for the first of several texts: its index, -1 when none came.
    int await_any(station& s, const std::vector<std::string>& texts, double seconds = 0);
    // A line for the emulator (a command or the remote station's text).
    void emu(station& s, const std::string& line);
    // Keys for the mailbox's console (bytes as a terminal sends them).
    void keys(station& s, const std::string& bytes);
    // Sleeps `ms` while pumping.
    void pause(int ms) {
        until([] { return false; }, ms / 1000.0);
    }
    int64_t uniform(int64_t lo, int64_t hi) {
        return std::uniform_int_distribution<int64_t>(lo, hi)(rng);
    }

    // Starts the emulator of `s` (extra options: --air, --call...).
    bool start_emu(station& s, const std::string& options);
    // Writes ORBE.CNF (the emulator's device, `config` lines), starts the
    // mailbox.
    bool start_mailbox(station& s, const std::string& config);
    // Waits until the mailbox has set its SELCAL in the controller.
    bool ready(station& s, double seconds = 30);
};

// Prints the internal errors the mailbox in `dir` recorded in ERRLOG (each
// restarted it): the first 20 lines, then how many there are.
void print_errlog(const std::string& dir);
