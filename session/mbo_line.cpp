// The command interpreter. A line is handled in three layers: the tests
// that hold in every session state (link and mode words, breaks, a
// transmission in progress), the commands open before and after login, and
// the handler of the session state.
#include "session/mbo_line.h"

#include "channel/a_send.h"
#include "controller/ctl.h"
#include "core/link.h"
#include "core/refresh.h"
#include "core/settings.h"
#include "core/state.h"
#include "core/timers.h"
#include "forward/afwd.h"
#include "forward/fwd_state.h"
#include "forward/transfer_state.h"
#include "logs/eventlog.h"
#include "session/aab.h"
#include "session/capture.h"
#include "session/commands.h"
#include "session/login.h"
#include "session/mbo_state.h"
#include "session/send_cmds.h"
#include "session/session_files.h"
#include "session/user_rec.h"
#include "store/find.h"
#include "store/status.h"

#include <cstring>

namespace {

// The caller's line with its control bytes dropped (TAB kept): echoed in
// replies or read later from a message, they would reach the controller as
// its in-band commands.
void take_line(const char* raw, mbo_input& in) {
    int16_t n = 0;
    for (const char* p = raw ? raw : ""; *p && n < RX_LINE_MAX; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if ((c < 0x20 && c != '\t') || c == 0x7F) continue;
        in.line[n++] = *p;
    }
    in.line[n] = 0;
    copy_cut(in.cmd, in.line, sizeof in.cmd);
    upcase(in.cmd);
}

void set_state(int16_t state) {
    core.session_state = state;
    redraw.status_dirty = 1;
}

bool one_field(const mbo_input& in, const char* word) {
    return in.pl.count == 1 && std::strcmp(in.pl.field[0], word) == 0;
}

// Lines in these states are message text, even while an answerback wait runs.
bool message_text_state() {
    const int16_t s = core.session_state;
    return s == SS_INP || s == SS_SBJ || s == SS_HDR;
}

void cncn(mbo_input& in) {
    turn_lf(in);
    core.mbo_on = 1;
    set_active(AF_IDLE, "CNCN received");
    redraw.status_dirty = 1;
    if (core.session_state != SS_SBY && core.logged_in) {
        xfr.rline_check = xfr.afwd_in = 0;
        set_state(SS_OPN);
        close_files();
        ctl_abort(0);
        turn_lf(in);
        a_send(ID_ALWAYS, words.over_word);
        return;
    }
    // Command level only through a login: a caller who is not logged in
    // starts again from the login.
    if (core.session_state != SS_SBY) {
        close_files();
        set_state(SS_SBY);
    }
    turn_lf(in);
    a_send(ID_NEVER, ".Please Login+?");
    tmr.prompt_time = core.now;
}

void break_a() {
    tmr.ident_time = core.now;
    close_files();
    xfr.hdr_phase = 1;
    xfr.full_header = 0;
    redraw.status_dirty = 1;
    ctl_abort(0);
    a_send(ID_NEVER, "\n");
    if (core.session_state == SS_SBY || !core.logged_in) {
        set_state(SS_SBY);
        a_send(ID_NEVER, ".Break - Please Login+?");
        return;
    }
    set_state(SS_OPN);
    a_send(ID_NEVER, ".Break ");
    a_send(ID_NEVER, words.over_word);
}

// Break F: the message being read counts as delivered when it is the
// caller's own.
void break_f() {
    close_files();
    bool marked = false;
    if (core.session_state == SS_OUT || core.session_state == SS_TSF) {
        mscb* m = find_mscb(FM_MINNUM, 0xFFFF, xfr.cur_msg, nullptr, false);
        if (m && xfr.cur_msg > 0 && m->number == xfr.cur_msg &&
            std::strcmp(m->to, mbo.user_call) == 0) {
            const bool first = !(m->flags & MS_FORWARDED); // else READ is logged already
            forwarded(m);
            if (first) log_event(EV_READ, m->number, core.remote_call);
            marked = true;
        }
    }
    set_state(SS_OPN);
    xfr.hdr_phase = 1;
    xfr.full_header = 0;
    ctl_abort(0);
    a_send(ID_NEVER, "\n");
    a_send(ID_NEVER, marked ? ".Break F " : ".Break ");
    a_send(ID_NEVER, words.over_word);
}

// Trailing blanks, control characters and bytes 0x80-0xFF.
void trim_line(char* line) {
    size_t n = std::strlen(line);
    while (n > 0 && static_cast<signed char>(line[n - 1]) <= 0x20) line[--n] = 0;
}

void sby_line(mbo_input& in) {
    auto_login(in.cmd);
    if (!core.logged_in) default_answer(in);
}

// The handler of each session state; states without one get the default
// answer.
struct state_row {
    int16_t state;
    mbo_handler run;
};
constexpr state_row state_handlers[] = {
    {SS_SBY, sby_line},   {SS_OPN, opn_line},   {SS_NEW, new_answer},     {SS_INP, text_line},
    {SS_SBJ, first_line}, {SS_HDR, first_line}, {SS_CFM, traffic_answer}, {SS_CFM2, send_confirm},
};

void dispatch(mbo_input& in) {
    for (const state_row& r : state_handlers)
        if (r.state == core.session_state) {
            r.run(in);
            return;
        }
    default_answer(in);
}

} // namespace

void mbo_line(const char* raw) {
    if (lnk.link_mode != LM_ARQ || core.monitoring) return;
    // The session closed on this link (the end word, a barred caller) ends
    // the link in a moment: nothing the station sends meanwhile is taken,
    // a login least of all, which that disconnect would cut.
    if (mbo.disc_armed) return;
    mbo_input in;
    take_line(raw, in);
    if (aab_active() && !message_text_state()) {
        if (core.session_state == SS_SBY)
            aab_reply(in.cmd);
        else
            aab_confirm(in.cmd);
        return;
    }
    parse_fields(in.cmd, in.pl, mbo_delims);
    in.has_over = std::strstr(in.cmd, "+?") ? 1 : 0;
    // A caller over the network types no "+?": each of its lines ends its
    // turn. Not message text, nor a forwarding partner's line (BBS), whose
    // dialogue keeps the rule of the air.
    if (lnk.net_call[0] && !(mbo.user_flags & UF_BBS) && !message_text_state()) in.has_over = 1;

    if (fwd.fwd_dialled && std::strstr(in.cmd, words.over_word) && !core.mbo_on) {
        fwd.fwd_dialled = 0;
        fwd.fwd_request = 1;
        return;
    }
    if (one_field(in, "CNCN")) {
        cncn(in);
        return;
    }
    if (one_field(in, "NCNC")) {
        ksr_mode();
        return;
    }
    if (!core.mbo_on) return;
    // No login from a line that asks for help.
    if (core.session_state == SS_SBY && std::strstr(in.cmd, "HELP")) copy_cut(in.cmd, "HELP ", 6);
    if (one_field(in, "A")) {
        if (core.session_state != SS_INP) break_a();
        return;
    }
    if (one_field(in, "F") && core.session_state != SS_SBY && core.logged_in) {
        if (core.session_state != SS_INP) break_f();
        return;
    }
    if (xfr.xmit_fp || xfr.send_fp) return;
    if (core.session_state != SS_INP && std::strstr(in.cmd, "///")) {
        if (in.has_over) a_send(ID_WHEN_DUE, words.over_word);
        return;
    }
    if ((core.session_state == SS_SBY || core.session_state == SS_OPN) && run_open_command(in))
        return;
    trim_line(in.line);
    dispatch(in);
}
