// Log renewal and the update restart.
#include "manager/maintenance.h"

#include "console/external.h"
#include "console/window.h"
#include "core/fatal.h"
#include "core/settings.h"
#include "core/state.h"
#include "core/timers.h"
#include "logs/eventlog.h"
#include "logs/log.h"
#include "logs/printer.h"
#include "manager/mgr_say.h"
#include "platform/dosfile.h"
#include "platform/process.h"
#include "platform/terminal.h"
#include "platform/timefmt.h"
#include "store/msdir.h"
#include "store/scrub.h"
#include "store/store_state.h"

#include <cstdio>
#include <string>

namespace {

void renew_traffic_log() {
    if (!logs.log_fp) return;
    log_close();
    dos_remove("log.old");
    if (dos_rename(settings.alog, "log.old")) {
        FILE* fp = dos_fopen(settings.alog, "w");
        if (!fp) {
            const std::string what = std::string("Cannot open ") + settings.alog + " in new_log()";
            fatal_error(what.c_str());
        }
        std::fputs("\n", fp);
        file_commit(fp);
        std::fclose(fp);
    }
    log_open(); // the new file, or the old one again for appending
}

void renew_event_log() {
    if (settings.eventlog == 0 || gmt_tm(core.now).tm_mday != 1) return;
    eventlog_close();
    dos_remove("EVENTLOG.OLD");
    dos_rename("EVENTLOG.VRD", "EVENTLOG.OLD");
    eventlog_open();
}

} // namespace

void new_log() {
    renew_traffic_log();
    renew_event_log();
}

void update_restart() {
    tmr.update_due = 0;
    mgr_say("*** Standby for Update... ");
    scrubup_mscf();
    new_log();
    if (FILE* bat = dos_fopen_nocase("UPDATE.BAT", "r")) {
        std::fclose(bat);
        run_command("UPDATE.BAT"); // the console saves and restores the screen
    }
    // What the station goes on using should the new copy not start.
    const bool had_mcf = store.mcf, had_log = logs.log_fp, had_evt = evl.evt_fp,
               had_printer = prn.printer_fp;
    run_file_end_hooks(); // every file closed: the new copy has only the disk
    term_suspend();
    restart_program(core.program_path);
    // The new copy did not start: go on with what was closed reopened.
    term_resume();
    if (had_mcf) open_mcf();
    if (had_log) log_open();
    if (had_evt) eventlog_open();
    if (had_printer) printer_open();
    mgr_say(settings.mars ? "\r\n*** Restart Failed - TARN Resumed\r\n"
                          : "\r\n*** Restart Failed - ORBE Resumed\r\n");
    wclreol();
    resume_io();
}
