// The ARQ call and the identification.
#include "program/calling.h"

#include "channel/channel.h"
#include "channel/kbd_line.h"
#include "console/call_dialog.h"
#include "console/window.h"
#include "controller/ctl.h"
#include "controller/dial.h"
#include "core/settings.h"
#include "core/state.h"
#include "core/timers.h"
#include "program/housekeeping.h"
#include "program/link_watch.h"
#include "session/mbo_state.h"

#include <cstdio>
#include <cstring>

void leave_link() {
    // Only an ARQ link has a session to close.
    if (lnk.link_mode != LM_ARQ) return;
    link_lost();
    mbo.disc_armed = 0;
    // Clearing disc_armed and marking the previous mode as FEC keeps the link watch from taking
    // this end for a lost link later.
    tmr.prev_link_mode = LM_FEC;
}

bool arq_call() {
    core.mbo_on = 0;
    if (!call_dialog()) return false;
    // leave_link closes the session through link_lost; the typed call and SELCAL are copied whole
    // around it and put back.
    if (lnk.link_mode == LM_ARQ) {
        // The old link's end takes its identity; the call typed stays.
        char call[sizeof core.remote_call], selcal[sizeof core.remote_selcal];
        std::memcpy(call, core.remote_call, sizeof call);
        std::memcpy(selcal, core.remote_selcal, sizeof selcal);
        leave_link();
        std::memcpy(core.remote_call, call, sizeof call);
        std::memcpy(core.remote_selcal, selcal, sizeof selcal);
        core.mbo_on = 0; // no greeting for the called station
    }
    core.call_known = 1; // the station this station dialled
    // The prompt and activity timers count from the call.
    tmr.prompt_time = chn.activity_time = core.now;
    // Exactly four SELCAL characters: a shorter one is padded with blanks.
    char selcal[5];
    // A longer SELCAL is cut to four: "AB" gives "AB  ", "ABCDEF" gives "ABCD".
    std::snprintf(selcal, sizeof selcal, "%-4.4s", core.remote_selcal);
    // Room for both fields, the address and the fixed text.
    char line[sizeof core.remote_call + sizeof core.remote_selcal + sizeof ctl_dial_addr + 32];
    if (ctl_dial_network)
        std::snprintf(line, sizeof line, "Calling: %s at %s\r\n", core.remote_call,
                      ctl_dial_addr[0] ? ctl_dial_addr : "its NETPARTNERS address");
    else
        std::snprintf(line, sizeof line, "Calling: %s/%s on AMTOR\r\n", core.remote_call,
                      core.remote_selcal);
    wputs(wcurrent(), line);
    wclreol();
    // Unless the controller is in FEC standby, monitoring stops and the controller is sent ESC A
    // and given one second before the call.
    if (!(lnk.link_mode == LM_FEC && lnk.link_status == LS_SBY)) {
        core.monitoring = 0;
        ctl_puts("\033A");
        wait_seconds(1);
    }
    // The call itself: byte 0x01, the four SELCAL characters, then CR.
    ctl_putc(0x01);
    ctl_puts(selcal);
    ctl_putc('\r');
    return true;
}

void identify() {
    kbd_putc('\n', 0);
    kbd_puts(core.remote_call);
    kbd_puts(" de ");
    kbd_puts(settings.mycall);
    // The slash and suffix are sent only when a suffix is set.
    if (settings.mysuffix[0]) {
        kbd_putc('/', 0);
        kbd_puts(settings.mysuffix);
    }
    kbd_putc('\n', 0);
    tmr.ident_due = 0;
}
