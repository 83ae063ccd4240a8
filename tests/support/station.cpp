// The in-process station of the tests.
#include "tests/support/station.h"

#include "console/layout.h"
#include "controller/ctl.h"
#include "core/build.h"
#include "core/channel.h"
#include "core/fatal.h"
#include "core/main_loop.h"
#include "core/settings.h"
#include "core/state.h"
#include "core/timers.h"
#include "logs/eventlog.h"
#include "logs/log.h"
#include "logs/printer.h"

std::vector<std::string> station_test::lines;
std::vector<std::string> station_test::fwd_lines;

void station_test::SetUp() {
    build = &build_pk232;
    clock_install(&clk);
    kbd_install(&kb);
    process_install(&proc);
    settings_reset();
    settings.amtport = -1;
    std::snprintf(settings.alog, sizeof settings.alog, "NONE");
    core_reset();
    core.now = clk.wall();
    ctl_install(nullptr);
    ctl_reset();
    ctl_hooks = ctl_hooks_rec{};
    channel_reset();
    timers_reset();
    log_reset();
    eventlog_reset();
    printer_reset();
    console_reset();
    screen_setup();
    wselect(con.kbd_wdo);
    lines.clear();
    fwd_lines.clear();
    chn.mbo_line = [](const char* l) { lines.emplace_back(l); };
    chn.afwd_line = [](const char* l) { fwd_lines.emplace_back(l); };
    core.console_mode = CM_LOCAL;
}

void station_test::TearDown() {
    log_reset();
    eventlog_reset();
    printer_reset();
    console_reset();
    channel_reset();
    ctl_reset();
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
    static const ctl_driver drv = {
        "recorder",
        nullptr,
        nullptr,
        [](int16_t ch) { sent += static_cast<char>(ch); },
        [](int16_t flag) { aborts += static_cast<char>('0' + flag); },
        []() -> int16_t {
            if (rx.empty()) return 0;
            int16_t ch = static_cast<unsigned char>(rx[0]);
            rx.erase(0, 1);
            return ch;
        },
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
    };
    sent.clear();
    aborts.clear();
    rx.clear();
    settings.amtport = 0;
    ctl_install(&drv);
}
