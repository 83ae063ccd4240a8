// Start-up and the main loop: one thread, one polled loop. A pass that moved
// nothing waits on the keyboard, the controller and the signal pipe until
// the next moment something is due, so that an idle station does not burn a
// core.
#include "program/main_loop.h"

#include "channel/channel.h"
#include "console/memory_field.h"
#include "console/startup.h"
#include "controller/ctl.h"
#include "core/build.h"
#include "core/fatal.h"
#include "core/settings.h"
#include "core/state.h"
#include "core/timers.h"
#include "forward/afwd.h"
#include "forward/fwd_state.h"
#include "forward/transfer.h"
#include "forward/transfer_state.h"
#include "logs/eventlog.h"
#include "logs/log.h"
#include "logs/printer.h"
#include "manager/update.h"
#include "platform/clock.h"
#include "platform/dosfile.h"
#include "platform/keyboard.h"
#include "platform/process.h"
#include "platform/station_lock.h"
#include "platform/terminal.h"
#include "program/args.h"
#include "program/closing.h"
#include "program/housekeeping.h"
#include "program/keys.h"
#include "program/link_watch.h"
#include "session/aab.h"
#include "session/afwd_receive.h"
#include "session/mbo_line.h"
#include "session/users.h"
#include "store/msdir.h"
#include "store/scrub.h"

#include <cstdio>

namespace {

// One mailbox a station: a second one would share the register, the
// directory and the logs with the first.
void lock_station() {
    long holder = 0;
    const lock_result r = station_lock(&holder);
    if (r == LOCK_TAKEN) return;
    const char* program = build && build->program ? build->program : "hfmbx";
    if (r == LOCK_HELD)
        std::fprintf(stderr,
                     "%s: this station directory is in use: process %ld holds %s.\n"
                     "Only one mailbox may run in a station directory.\n",
                     program, holder, station_lock_file);
    else
        std::fprintf(stderr, "%s: cannot open the lock file %s of this station directory.\n",
                     program, station_lock_file);
    end_process(1);
}

} // namespace

void startup(const char* argv0) {
    core.now = clock_wall();
    core.program_path = resolve_program_path(argv0);
    // The configuration first: without one the program ends having opened
    // and created nothing.
    settings_reset();
    read_config();
    lock_station();
    dos_mkdir("MESSAGES");
    dos_mkdir("ARCHIVE");
    console_start();
    if (settings.heap) show_memory();
    user_open();
    printer_open();
    recover_mcf(); // a scrub cut short left no MSDIR.VRD
    open_mcf();
    log_open();
    eventlog_open();
    core.mbo_on = settings.amode ? 1 : 0;
    ctl_hooks.aab_start = aab_start;
    chn.mbo_line = mbo_line;
    afwd_session_install();
    ctl_init();
    if (const ctl_driver* d = ctl_installed(); d && d->wait_fd) wait_watch_fd(d->wait_fd());
    start_timers();
    console_banner();
}

void main_pass() {
    core.pass_busy = 0;
    core.now = clock_wall();
    housekeeping();
    ctl_poll();
    link_watch();
    aab_tick();
    if (core.fwd_active || (fwd.fwd_request && lnk.sending == 1)) afwd_line(nullptr);
    if (tmr.update_due && lnk.link_mode != LM_ARQ) nightly_update();
    if (core.session_state == SS_TSF && !xfr.xmit_fp && !aab_active()) a_transfer(nullptr);
    if (kbd_hit()) {
        kbd_dispatch();
        core.pass_busy = 1;
    }
    while (int16_t ch = ctl_getc()) {
        rx_char(ch);
        core.pass_busy = 1;
    }
    while (int16_t ch = ctl_get_echo()) {
        tx_echo(ch);
        core.pass_busy = 1;
    }
    if (lnk.sending == 1 && lnk.tx_ready) {
        if (xfr.send_fp)
            file_pump();
        else if (xfr.xmit_fp)
            msg_pump();
    }
    term_render();
}

void end_on_signal() {
    close_program();
    end_process(0);
}

int hfmbx_main(int argc, char** argv, const build_info& b) {
    program_arguments(argc, argv, b);
    build = &b;
    ctl_install(b.driver);
    signals_setup();
    restarts_take();
    out_of_memory_setup();
    term_allow();
    startup(argc > 0 ? argv[0] : nullptr);
    while (!core.quit_requested) {
        if (end_signal_pending()) end_on_signal();
        main_pass();
        if (!core.pass_busy) idle_wait_until_due();
    }
    end_process(0);
}
