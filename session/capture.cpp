// The capture of an incoming message and the traffic acceptance.
#include "session/capture.h"

#include "channel/a_send.h"
#include "controller/ctl.h"
#include "core/fields.h"
#include "core/refresh.h"
#include "core/settings.h"
#include "core/state.h"
#include "forward/filing.h"
#include "forward/transfer.h"
#include "forward/transfer_state.h"
#include "logs/eventlog.h"
#include "store/status.h"

#include <cstdio>
#include <cstring>

namespace {

// Every state change also marks the status display for redrawing.
void set_state(int16_t s) {
    core.session_state = s;
    redraw.status_dirty = 1;
}

// Writes the line with its newline; the caller must already have checked that rfile is open.
void put_line(const char* line) {
    std::fputs(line, xfr.rfile);
    std::fputc('\n', xfr.rfile);
}

// The end word alone, beginning in the first column.
bool end_of_message(const mbo_input& in) {
    return in.pl.count == 1 && std::strcmp(in.pl.field[0], words.eom_word) == 0 &&
           in.cmd[0] == words.eom_word[0];
}

} // namespace

void first_line(mbo_input& in) {
    if (!in.line[0]) return;
    // The turn's "+?" is cut from the stored subject, and a line feed answers the turn on the
    // controller.
    if (in.has_over) {
        ctl_putc(0x0A);
        if (char* over = std::strstr(in.line, "+?")) *over = 0;
    }
    if (!xfr.rfile) { // closed under us (the operator's abort): nothing to fill
        set_state(SS_OPN);
        return;
    }
    put_line(in.line);
    // This station's R: line goes straight after the first line, so pending is cleared and
    // text_line will not write it again.
    std::fputs(xfr.own_rline, xfr.rfile);
    xfr.rline_pending = 0;
    set_state(SS_INP);
}

void text_line(mbo_input& in) {
    // While the own R: line is still pending, blank lines are dropped so that it follows the first
    // line with text.
    if (xfr.rline_pending && !in.line[0]) return;
    // The file is closed before the null check, so the line that ends the message is not stored
    // and falls into the branch below, which clears the flags.
    if (xfr.rfile && (end_of_message(in) || (!xfr.afwd_in && in.has_over))) a_close_rfile();
    if (!xfr.rfile) {
        xfr.rline_check = xfr.afwd_in = 0;
        // A file closed under the capture (the operator's abort) leaves
        // nothing to fill: back to command level.
        if (core.session_state == SS_INP) set_state(SS_OPN);
        return;
    }
    // Only lines after this station's R: line are rewritten, and only while the partner's R: block
    // lasts.
    if (xfr.rline_check && !xfr.rline_pending) rline_fix(in.line);
    put_line(in.line);
    if (xfr.rline_pending) {
        xfr.rline_pending = 0;
        std::fputs(xfr.own_rline, xfr.rfile);
    }
}

void rline_fix(char* line) {
    // Lines under 14 characters are left as they are and do not end the block.
    if (std::strlen(line) < 14) return;
    if (std::strncmp(line, "R:", 2) != 0) {
        xfr.rline_check = 0;
        return;
    }
    for (char* p = line; *p; ++p)
        if (*p == '=') *p = '#';
    // Example: in "R:261213/0500Z 1/K1ABC" the date's "/" at index 8 is kept because the search
    // starts at index 12, and the "/" at index 16 becomes "@".
    if (char* p = std::strstr(line, "/:"))
        *p = '@';
    else if (char* q = std::strchr(line + 12, '/'))
        *q = '@';
}

void traffic_answer(mbo_input& in) {
    // An empty line without "+?" is not an answer yet.
    if (in.pl.count == 0 && !in.has_over) return;
    turn_lf(in);
    accept_traffic(in.cmd);
}

void accept_traffic(const char* cmd) {
    char reply[160];
    const char* ats = settings.mars ? "ATS" : "NTS";
    const char* over = settings.mars ? "K +?" : "GA+?";
    const bool yes = std::strstr(cmd, "YES"), no = std::strstr(cmd, "NO"),
               cancelled = std::strstr(cmd, "CANCEL");
    // Words are found by substring, so YES wins over NO, and NO wins over CANCEL, when more than
    // one appears.
    if (!cmd[0] || (!yes && !no && !cancelled)) {
        a_send(ID_WHEN_DUE, "Must be Yes, No, or Cancel+?");
        return;
    }
    // Only the message asked about: one cancelled meanwhile is left alone.
    mscb* m = exact_msg(xfr.cur_msg);
    if (!m) {
        copy_cut(reply, words.over_word, sizeof reply);
    } else if (yes) {
        forwarded(m);
        log_event(EV_ACCEPTED, m->number, core.remote_call);
        std::snprintf(reply, sizeof reply, "%s Msg Nr %ld Accepted by %s %s", ats,
                      static_cast<long>(m->number), core.remote_call, over);
    } else if (no) {
        // NO logs the READ event but leaves the message unmarked.
        log_event(EV_READ, m->number, core.remote_call);
        copy_cut(reply, words.over_word, sizeof reply);
    } else {
        cancel(m);
        log_event(EV_CANCELLED, m->number, core.remote_call);
        std::snprintf(reply, sizeof reply, "%s Msg Nr %ld Cancelled by %s %s", ats,
                      static_cast<long>(m->number), core.remote_call, over);
    }
    // Any of the three answers, including one for a message no longer found, returns to command
    // level.
    set_state(SS_OPN);
    a_send(ID_WHEN_DUE, reply);
}
