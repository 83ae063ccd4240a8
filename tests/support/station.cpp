// The in-process station of the tests.
#include "tests/support/station.h"
#include "program/reset.h"

#include "channel/channel.h"
#include "console/layout.h"
#include "controller/ctl.h"
#include "core/build.h"
#include "core/fatal.h"
#include "core/settings.h"
#include "core/state.h"
#include "core/timers.h"
#include "logs/eventlog.h"
#include "logs/log.h"
#include "logs/printer.h"
#include "program/housekeeping.h"
#include "program/main_loop.h"

std::vector<std::string> station_test::lines;
std::vector<std::string> station_test::fwd_lines;

// The fakes are installed before reset_all, and settings are changed after it. The controller is
// set to none here, so a recorder from an earlier test does not carry over. Both callbacks are
// bound after the line lists are emptied.
void station_test::SetUp() {
    build = &build_pk232;
    clock_install(&clk);
    kbd_install(&kb);
    process_install(&proc);
    ctl_install(nullptr);
    reset_all();
    settings.amtport = -1;
    std::snprintf(settings.alog, sizeof settings.alog, "NONE");
    core.now = clk.wall();
    start_timers();
    screen_setup();
    wselect(con.kbd_wdo);
    lines.clear();
    fwd_lines.clear();
    chn.mbo_line = [](const char* l) { lines.emplace_back(l); };
    chn.afwd_line = [](const char* l) { fwd_lines.emplace_back(l); };
    core.console_mode = CM_LOCAL;
}

// Everything is reset and the end hooks run while the fakes are still installed; only then are
// they removed.
void station_test::TearDown() {
    reset_all();
    run_program_end_hooks();
    clock_install(nullptr);
    kbd_install(nullptr);
    process_install(nullptr);
    build = nullptr;
}

std::string station_test::echoed() {
    std::string s;
    while (int16_t ch = ctl_get_echo()) s += static_cast<char>(ch);
    return s;
}

std::string station_test::row(int r) {
    std::string s = scr.row_text(r);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

std::string station_test::rows(int from, int to) {
    std::string s;
    // rows(2, 4) gives "r2\nr3\nr4" with no trailing newline, and from > to gives "".
    for (int r = from; r <= to; ++r) s += row(r) + (r < to ? "\n" : "");
    return s;
}

void station_test::passes(int n) {
    for (int i = 0; i < n; ++i) main_pass();
}

std::string recording_controller::sent;
std::string recording_controller::aborts;
std::string recording_controller::rx;

void recording_controller::install() {
    // The driver is static because ctl_install keeps its address after install returns.
    static const ctl_driver drv = {
        .name = "recorder",
        .putc = [](int16_t ch) { sent += static_cast<char>(ch); },
        .abort = [](int16_t flag) { aborts += static_cast<char>('0' + flag); },
        .getc = []() -> int16_t {
            if (rx.empty()) return 0;
            // Going through unsigned char makes bytes 0x80 and up arrive as 128 to 255, not as
            // negative values.
            int16_t ch = static_cast<unsigned char>(rx[0]);
            rx.erase(0, 1);
            return ch;
        },
    };
    // The records are cleared so each install starts empty.
    sent.clear();
    aborts.clear();
    rx.clear();
    settings.amtport = 0;
    ctl_install(&drv);
}
