// Logging a caller in: the automatic login, LOGIN with the call
// confirmation and registration, and the login report.
#include "session/login.h"

#include "channel/a_send.h"
#include "channel/kbd_line.h"
#include "controller/ctl.h"
#include "core/call_address.h"
#include "core/fields.h"
#include "core/link.h"
#include "core/refresh.h"
#include "core/selcal.h"
#include "core/settings.h"
#include "core/state.h"
#include "core/timers.h"
#include "forward/fwdq.h"
#include "forward/transfer_state.h"
#include "session/aab.h"
#include "session/mbo_state.h"
#include "session/users.h"
#include "store/listing.h"

#include <cstdio>
#include <cstring>

namespace {

// A call as the login takes it: 7 characters in the message-center
// personality, 6 in the personal-mailbox one.
void cut_call(char* out, const char* call) {
    copy_cut(out, call, settings.mars ? 8 : 7);
}

// user_call as messages address the caller.
void set_user_call(const char* call) {
    address_form(mbo.user_call, call);
}

void set_state(int16_t state) {
    core.session_state = state;
    redraw.status_dirty = 1;
}

} // namespace

bool network_call_ok(const char* call) {
    if (!lnk.net_call[0]) return true;
    char proved[8];
    cut_call(proved, lnk.net_call);
    return std::strcmp(call, proved) == 0 || std::strcmp(call, lnk.net_call) == 0;
}

namespace {

void call_unknown() {
    a_send(ID_NEVER, settings.mars ? "Call Unknown - AR\n\x04" : "Call Unknown - SK\n\x04");
}

} // namespace

void auto_login(const char* cmd) {
    if (!settings.autolog) return;
    if (std::strstr(cmd, "LOGIN") || std::strstr(cmd, words.logon_word) ||
        std::strstr(cmd, settings.mycall))
        return;
    char call[8];
    if (aab_scan(cmd, call) != 1) return;
    kbd_putc(0x1B, 0);
    copy_cut(core.remote_call, call, sizeof core.remote_call);
    login_ok();
}

void login_cmd(mbo_input& in) {
    turn_lf(in);
    if (in.pl.count < 2) {
        a_send(ID_WHEN_DUE, "Call Letters Required+?");
        return;
    }
    char call[8];
    cut_call(call, in.pl.field[1]);
    if (!network_call_ok(call)) {
        // A network link's call was proved with its password: no other.
        char text[60];
        std::snprintf(text, sizeof text, "Login Refused - This Link Is %s+?", lnk.net_call);
        a_send(ID_WHEN_DUE, text);
        return;
    }
    copy_cut(core.remote_call, call, sizeof core.remote_call);
    // find_user leaves the user of an earlier lookup in place for a call of
    // one or two characters: the session's user is this call, with no flags,
    // until the register says otherwise.
    set_user_call(call);
    users.found_flags = 0;
    if (find_user(call, mbo.user_call)) {
        mbo.user_flags = users.found_flags;
        login_ok();
    } else {
        confirm_call(core.remote_call);
    }
}

void confirm_call(const char* call) {
    // The call is only claimed until it is confirmed.
    core.call_known = 0;
    copy_cut(mbo.confirming, call, sizeof mbo.confirming);
    if (core.logged_in) {
        // Becoming another station ends the login under the old call: the
        // new one has yet to be confirmed, registered and checked.
        end_login();
        mbo.user_flags = 0;
        tmr.prompt_time = core.now;
    }
    char text[96]; // the remote call field is wider than a call
    std::snprintf(text, sizeof text, "Please Confirm Your Call '%s' - Yes/No+?", call);
    a_send(ID_NEVER, text);
    set_state(SS_NEW);
}

void end_login() {
    core.logged_in = 0;
    mbo.privileged = 0;
    redraw.status_dirty = 1;
}

void new_answer(mbo_input& in) {
    const char* f0 = in.pl.field[0];
    if (in.pl.count == 0 && !in.has_over) return;
    if (std::strcmp(f0, "NO") == 0) {
        turn_lf(in);
        a_send(ID_NEVER, "Try Again - Please Login+?");
        set_state(SS_SBY);
    } else if (std::strcmp(f0, "YES") == 0) {
        if (!settings.autoregister) {
            call_unknown();
            return;
        }
        // The call asked about is the one confirmed, whatever the operator
        // named the station meanwhile: the caller's own login names it, as
        // a LOGIN line does.
        char call[sizeof mbo.confirming];
        copy_cut(call, mbo.confirming, sizeof call);
        copy_cut(core.remote_call, call, sizeof core.remote_call);
        user_register(call, mbo.user_call);
        turn_lf(in);
        tmr.prompt_time = core.now;
        login_ok();
    } else {
        a_send(ID_NEVER, "Must be Yes or No+?");
    }
}

void back_to_command_level() {
    if (core.session_state == SS_SBY) return;
    set_state(core.logged_in ? SS_OPN : SS_SBY);
}

void login_ok() {
    kbd_putc(0x03, 0);
    mbo.user_flags = users.found_flags;
    if (mbo.user_flags & UF_BARRED) {
        close_mbo(0);
        return;
    }
    mbo.privileged = (mbo.user_flags & UF_PRIV) ? 1 : 0;
    tmr.prompt_time = core.now;
    set_state(SS_OPN);
    xfr.rline_pending = 0;
    user_stamp(core.remote_call);
    core.logged_in = core.call_known = 1;
    kbd_putc(0x0A, 0);
    derive_selcal();

    const int32_t n = count_waiting(mbo.user_call);
    routing.fwdq = build_fwdq(mbo.user_call, std::move(routing.fwdq), true);
    const int32_t m = routing.fwdq ? static_cast<int32_t>(routing.fwdq->count) : 0;
    char report[40];
    if (n == 0 && m == 0)
        std::snprintf(report, sizeof report, "QRU ");
    else if (m != 0 && mbo.privileged)
        std::snprintf(report, sizeof report, "QTC %d/%d ", n, m);
    else
        std::snprintf(report, sizeof report, "QTC %d ", n);
    ctl_putc(0x0A);
    a_send(ID_ALWAYS, report);
    if (std::strlen(settings.sysmsg) > 3) {
        char text[82];
        std::snprintf(text, sizeof text, "- %s - ", settings.sysmsg);
        a_send(ID_NEVER, text);
    }
    a_send(ID_NEVER, words.over_word);
}
