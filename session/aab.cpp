// The answerback wait.
//
// Before a login: who-are-you, 3 s of settling, then 10 s in which the link
// is idle; an answerback line ending in "+?" with a registered call sign in
// it logs the caller in, one without a registered call gets the sign-on, one
// without "+?" starts the wait again. No answer at all: the sign-on.
//
// During a session (the operator's who-are-you): the answer must name the
// remote call; without one the request is repeated, each time after the same
// wait, until aab_tries requests have gone unanswered: "No AAB".
#include "session/aab.h"

#include "channel/a_send.h"
#include "controller/ctl.h"
#include "core/fields.h"
#include "core/refresh.h"
#include "core/settings.h"
#include "core/state.h"
#include "forward/transfer_state.h"
#include "logs/eventlog.h"
#include "session/greeting.h"
#include "session/login.h"
#include "session/mbo_input.h"
#include "session/mbo_state.h"
#include "session/users.h"
#include "store/find.h"
#include "store/status.h"

#include <cstring>

namespace {

constexpr int16_t aab_tries = 3;      // who-are-you requests of a wait during a session
constexpr int64_t settle_seconds = 3; // after the request, before idle seconds count
constexpr int16_t idle_limit = 9;     // the wait expires when more idle seconds are counted

void settle_from_now() {
    aab_reset();
    mbo.aab.start_time = core.now;
    mbo.aab.settling = 1;
}

// The message being read, exactly by its number and not cancelled.
mscb* message_being_read() {
    mscb* m = find_mscb(FM_MINNUM, 0xFFFF, xfr.cur_msg, nullptr, false);
    return m && m->number == xfr.cur_msg && xfr.cur_msg > 0 ? m : nullptr;
}

} // namespace

void aab_reset() {
    aab_wait& w = mbo.aab;
    w.settling = w.counting = w.expired = 0;
    w.idle_count = 0;
}

void aab_start() {
    settle_from_now();
    mbo.aab.retries = aab_tries;
}

int16_t aab_active() {
    const aab_wait& w = mbo.aab;
    return w.settling || w.counting || w.expired;
}

void aab_tick() {
    aab_wait& w = mbo.aab;
    if (w.settling) {
        if (!core.mbo_on) {
            aab_reset();
            return;
        }
        if (core.now > w.start_time + settle_seconds) {
            if (lnk.link_status == LS_IDL) {
                w.settling = 0;
                w.counting = 1;
                w.idle_count = 0;
                w.last_tick = core.now;
                return;
            }
            if (lnk.link_status == LS_SBY || lnk.link_status == LS_ESC) aab_reset();
        }
    }
    if (w.counting) {
        if (!core.mbo_on) {
            aab_reset();
            return;
        }
        if (core.now != w.last_tick && lnk.link_status == LS_IDL) {
            w.last_tick = core.now;
            if (++w.idle_count > idle_limit) {
                w.counting = 0;
                w.expired = 1;
            }
        }
    }
    if (w.expired && core.session_state == SS_SBY) {
        aab_reset();
        login_prompt(0);
    }
    if (w.expired && core.session_state != SS_SBY) aab_retry();
}

int16_t aab_scan(const char* line, char* out) {
    if (!std::strstr(line, "+?")) return 0;
    parsed_line pl;
    parse_fields(line, pl, mbo_delims);
    for (int i = 0; i < pl.count && pl.field[i][0]; ++i) {
        char call[PF_FIELD_SIZE];
        copy_cut(call, pl.field[i], sizeof call);
        if (!network_call_ok(call)) continue;
        if (find_user(call, mbo.user_call)) {
            copy_cut(out, call, 8);
            aab_reset();
            return 1;
        }
    }
    return -1;
}

void aab_reply(const char* line) {
    char call[8];
    switch (aab_scan(line, call)) {
    case 0: aab_start(); break;
    case 1:
        aab_reset();
        copy_cut(core.remote_call, call, sizeof core.remote_call);
        login_ok();
        break;
    default:
        aab_reset();
        login_prompt(0);
        break;
    }
}

void aab_confirm(const char* line) {
    if (!std::strstr(line, "+?")) return;
    if (!std::strstr(line, core.remote_call)) {
        aab_retry();
        return;
    }
    if (core.session_state == SS_OUT || core.session_state == SS_TSF) {
        if (mscb* m = message_being_read()) {
            // A message already marked has had its READ event.
            const bool first = !(m->flags & MS_FORWARDED);
            forwarded(m);
            if (first) log_event(EV_READ, m->number, core.remote_call);
        }
        if (core.session_state == SS_OUT) {
            core.session_state = SS_OPN;
            redraw.status_dirty = 1;
            a_send(ID_WHEN_DUE, words.over_word);
        }
    }
    aab_reset();
}

void aab_retry() {
    if (--mbo.aab.retries > 0) {
        // "$" is ordinary text (the teleprinter's who-are-you) and does not
        // start a wait of its own: the wait starts again here.
        ctl_puts("\x03$");
        settle_from_now();
        return;
    }
    aab_reset();
    mbo.aab.retries = 0;
    back_to_command_level();
    ctl_putc(0x0A);
    a_send(ID_WHEN_DUE, "No AAB ");
    a_send(ID_NEVER, words.over_word);
}
