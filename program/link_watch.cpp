// The link watch, every main-loop pass after the controller poll.
//
// The greeting of a station that links to the mailbox waits for the link to
// settle and for the mailbox to hold the sending turn:
//
//   greet_state 1  link up: 4 seconds pass (received text is dropped)
//   greet_state 2  at the next IDL the turn marker asks for the turn
//   greet_state 3  sending and IDL: link_greeting, back to 0
//
// The local session has no controller to report IDL and the turn; the
// watch sets them itself there.
#include "program/link_watch.h"

#include "channel/kbd_line.h"
#include "console/layout.h"
#include "controller/ctl.h"
#include "core/refresh.h"
#include "core/state.h"
#include "core/timers.h"
#include "forward/transfer_state.h"
#include "session/aab.h"
#include "session/greeting.h"
#include "session/login.h"
#include "session/mbo_state.h"
#include "session/users.h"

#include <cstring>

namespace {

constexpr int64_t greet_delay = 4; // seconds the link settles before the greeting

// Something of a session is left that close_mbo must tidy. The session
// state alone misses the end by the end-of-link character (the driver sets
// SBY as it queues 0x04) and the answerback wait.
bool session_left() {
    return core.session_state != SS_SBY || core.logged_in || aab_active() || xfr.rfile ||
           xfr.xmit_fp || (xfr.send_fp && !xfr.send_fp_is_operator);
}

void greeting_steps() {
    const bool local = core.console_mode == CM_LOCAL;
    if (core.greet_state == 1 && core.now > tmr.greet_timer + greet_delay) {
        core.greet_state = 2;
        if (local) {
            lnk.link_status = LS_IDL;
            lnk.sending = 0;
            lnk.link_changed = 1;
        }
    }
    if (core.greet_state == 2 && lnk.link_status == LS_IDL) {
        core.greet_state = 3;
        if (lnk.sending == 0) ctl_putc(0x03);
        if (local) {
            lnk.sending = 1;
            lnk.link_changed = 1;
        }
    }
    if (core.greet_state == 3 && lnk.sending == 1 && lnk.link_status == LS_IDL) {
        core.greet_state = 0;
        link_greeting();
    }
}

// A link in keyboard mode: the session's rights are those of the remote
// call's register record, so that forwarding on the operator's link knows
// its partner. The shown call is not cut.
void keyboard_link() {
    char call[sizeof core.remote_call];
    std::memcpy(call, core.remote_call, sizeof call);
    char out[USER_CALL_SIZE];
    mbo.user_flags = find_user(call, out) ? users.found_flags : 0;
}

} // namespace

void link_lost() {
    kbd_putc(0x1B, 0);
    if (session_left()) close_mbo(1);
    clear_link_identity();
}

void link_watch() {
    // The mode read here is the one the next pass compares with: the
    // controller polled on the way (close_mbo, the greeting) may report a new
    // link, which the next pass must see come up.
    const int16_t mode = lnk.link_mode;
    const bool arq = mode == LM_ARQ;
    const bool was_arq = tmr.prev_link_mode == LM_ARQ;

    if (core.fwd_call && !arq) {
        core.fwd_call = 0;
        core.mbo_on = 1;
        core.session_state = SS_SBY;
        redraw.status_dirty = 1;
    }
    if (was_arq && !arq) link_lost();
    // A forwarding pass ends with its link, lost or ended.
    if ((core.fwd_call || core.fwd_active) && !arq) close_mbo(1);
    if (core.mbo_on == 0 || core.session_state == SS_SBY) mbo.ncnc_due = 0;

    if (!arq || core.mbo_on == 0) core.greet_state = 0;
    // A disconnect armed when the last link ended is not for this one.
    if (arq && !was_arq) mbo.disc_armed = 0;
    if (arq && !was_arq && core.mbo_on == 1) {
        core.greet_state = 1;
        tmr.prompt_time = chn.activity_time = tmr.greet_timer = core.now;
    }
    greeting_steps();
    if (arq && !was_arq && core.mbo_on == 0) keyboard_link();

    status_update();
    tmr.prev_link_mode = mode;
    redraw.status_dirty = 0;
    lnk.link_changed = 0;
    redraw.printer_dirty = 0;
    redraw.next_dirty = 0;
}
