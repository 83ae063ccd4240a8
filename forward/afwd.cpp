// The autoforward dialogue, sender side.
//
// The sequence (S the sender, R the receiver; R's side is its mailbox
// session at command level):
//
//   state   S sends                                  R answers
//   0       start: queue built for the partner
//   0->1    "QTC <left>"  "AFAF tt to at from bid"   "CFCF tt to at from bid <nr>"
//                                                    or "CRCR+?" (R has the BID)
//   1->2    turn marker, message text, eom_word      "Nr <nr> Filed " over_word
//   2->1    next "QTC" and "AFAF" ...
//   1/2->0  queue used up: "QRU" "RFRF"              R starts its own pass
//                                                    (fwd_call set) with the
//                                                    roles exchanged
//   0       second pass used up: "QRU SK" and the end of the link
//
// Failures: a reply that does not match the offer, a foreign line where the
// filing reply belongs, or 90 seconds of silence stop the offer with
// "\nCNCN+?" (state -1); R closes what it received unfiled and answers with
// its turn-over prompt, and S offers the same message again. The fifth
// repeated offer of one message, or a sixth 90-second wait in state -1,
// ends the link with "Too Many Retrys". A lone "NCNC" from R in states
// 1, 2 or -1 makes S the receiver at once.
//
// A message counts as forwarded only after R's filing reply, and its
// record is looked up by its exact number each time: one cancelled
// meanwhile is passed over as handled.
//
// Both stations speak with their own end and turn words (eom_word,
// over_word); partners therefore share one personality.
#include "forward/afwd.h"

#include "channel/a_send.h"
#include "channel/channel.h"
#include "channel/kbd_line.h"
#include "controller/ctl.h"
#include "core/build.h"
#include "core/fatal.h"
#include "core/link.h"
#include "core/refresh.h"
#include "core/settings.h"
#include "core/state.h"
#include "core/timers.h"
#include "forward/fwd_state.h"
#include "forward/fwdq.h"
#include "forward/transfer.h"
#include "forward/transfer_state.h"
#include "logs/eventlog.h"
#include "platform/dosfile.h"
#include "store/msgfile.h"
#include "store/status.h"

#include <cstdio>
#include <cstring>

afwd_state afw;

void afwd_reset() {
    afw = afwd_state{};
}

void set_active(int16_t to, const char* why) {
    const int16_t from = core.fwd_active;
    core.fwd_active = to;
    if (afw.hooks.state_changed) afw.hooks.state_changed(from, to, why);
}

namespace {

constexpr const char* reply_delims = "/ +?,'\r\n()";

void status_changed() {
    redraw.status_dirty = 1;
}

void close_session_files() {
    if (afw.hooks.close_files) afw.hooks.close_files();
}

const char* end_text(const char* sk_form, const char* ar_form) {
    return settings.mars ? ar_form : sk_form;
}

bool empty(const char* line) {
    return !line || !line[0];
}

// A line of nothing but blanks and the turn-over ("+?") answers nothing:
// the partner handed the turn over before this station's words reached it.
bool says_nothing(const char* line) {
    if (empty(line)) return true;
    for (const char* p = line; *p; ++p)
        if (!std::strchr(" \t\r\n+?", *p)) return false;
    return true;
}

bool timed_out() {
    return core.now > afw.afwd_time + AFWD_WAIT;
}

// The record of a message that can still be offered: not cancelled, its
// file there.
mscb* offerable(int32_t n) {
    mscb* m = exact_msg(n);
    if (!m) return nullptr;
    char name[32];
    msg_file_name(name, sizeof name, n);
    FILE* fp = dos_fopen(name, "rb");
    if (!fp) return nullptr;
    std::fclose(fp);
    return m;
}

// "QRU SK": the second pass is over and the link ends.
void end_link() {
    set_active(AF_IDLE, "queue used up, second pass");
    a_send(ID_ALWAYS, end_text("QRU SK\n\x04", "QRU AR\n\x04"));
    tmr.prompt_time = core.now;
    core.mbo_on = 1;
    status_changed();
}

// "QRU" "RFRF": the partner's turn.
void hand_over() {
    a_send(ID_ALWAYS, "QRU\n");
    a_send(ID_NEVER, "RFRF\n");
    afwd_answer();
}

// The next message, or the end of the pass.
void next_or_finish(bool even_second_pass_hands_over) {
    if (fwdq_next(routing.fwdq.get()) && afwd_offer()) return;
    if (core.fwd_call && !even_second_pass_hands_over)
        end_link();
    else
        hand_over();
}

void start() {
    fwd.fwd_request = 0;
    if (lnk.link_mode != LM_ARQ) {
        notice("Must Be Linked");
        return;
    }
    // A pass for a call nobody confirmed on this link would hand another
    // station's messages to whoever is there.
    if (!afwd_partner_known()) {
        notice("Partner Not Identified");
        return;
    }
    afwd_partner p;
    copy_cut(p.call, core.remote_call, sizeof p.call);
    if (afw.hooks.find_partner) afw.hooks.find_partner(p);
    // A caller reading a message or a list is stopped first; a message
    // being received is closed unfiled (nothing was acknowledged), so that
    // no capture stays open behind the pass. What the caller asked for with
    // its login's rights does not go out after the pass.
    if (core.session_state == SS_OUT || core.session_state == SS_TSF || xfr.rfile || xfr.xmit_fp ||
        (xfr.send_fp && !xfr.send_fp_is_operator)) {
        close_session_files();
        core.session_state = SS_OPN;
    }
    // Whoever started it, the pass ends the login on the link: its end
    // logs the partner in afresh (receive_mode); stopped, it leaves the
    // station at the login.
    if (afw.hooks.pass_starts) afw.hooks.pass_starts();
    chn.activity_time = core.now;
    core.mbo_on = 0;
    // The pass has the link: a greeting still due for it would take the
    // identity of the partner the pass logs in at its end.
    core.greet_state = 0;
    status_changed();
    afw.afwd_done = afw.afwd_offers = 0;
    afw.afwd_last = 0;
    const bool bulletins = !(build && build->bulletins_registered_only) || p.bbs;
    routing.fwdq = build_fwdq(p.call, std::move(routing.fwdq), bulletins);
    if (fwdq_current(routing.fwdq.get())) {
        set_active(AF_OFFER, "pass started");
        if (afwd_offer()) return;
        set_active(AF_IDLE, "nothing offerable");
    }
    if (core.fwd_call) {
        end_link();
    } else {
        // The pass runs while it hands over: its words name the partner.
        set_active(AF_OFFER, "nothing to offer");
        hand_over();
    }
}

void copy_field(char* dst, const parsed_line& pl, int i, int size) {
    copy_cut(dst, i < pl.count ? pl.field[i] : "", size);
}

// The accepted message goes out: the turn, then the message pump.
void send_accepted(int32_t n) {
    ctl_putc(0x03);
    xfr.full_header = 1;
    char name[32];
    msg_file_name(name, sizeof name, n);
    xfr.xmit_fp = dos_fopen(name, "rb");
    xfr.hdr_phase = 1;
    xfr.mid_line = 0;
    xfr.cur_msg = n;
    set_active(AF_SEND, "CFCF matches the offer");
    afw.afwd_time = core.now;
}

} // namespace

bool afwd_partner_known() {
    return core.logged_in || core.call_known;
}

void afwd_line(const char* raw) {
    // Control bytes would reach the controller as its commands when echoed.
    char line[RX_LINE_MAX + 1];
    int n = 0;
    for (const char* p = raw ? raw : ""; *p && n < RX_LINE_MAX; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F) continue;
        line[n++] = *p;
    }
    line[n] = 0;
    upcase(line);
    const char* l = raw ? line : nullptr;
    if (raw) core.pass_busy = 1;

    switch (core.fwd_active) {
    case AF_IDLE:
        core.pass_busy = 1;
        start();
        return;
    case AF_OFFER:
        if (afwd_ncnc(l)) return;
        confirm_hdr(l);
        if (core.fwd_active == AF_OFFER && timed_out()) {
            afw.afwd_cncn = 0;
            afwd_abort();
        }
        return;
    case AF_SEND:
        if (afwd_ncnc(l)) return;
        afwd_filed(l);
        return;
    case AF_CNCN:
        if (afwd_ncnc(l)) return;
        if (!empty(l) && std::strstr(l, words.over_word)) {
            afw.afwd_cncn = 0;
            if (!afwd_offer()) next_or_finish(false);
            return;
        }
        if (timed_out()) {
            if (++afw.afwd_cncn > AFWD_MAX_CNCN)
                afwd_give_up();
            else
                afwd_abort();
        }
        return;
    default: return;
    }
}

void afwd_start() {
    if (lnk.sending == 1) return;
    core.mbo_on = 0;
    core.session_state = SS_SBY;
    status_changed();
    core.fwd_call = 1;
    set_active(AF_IDLE, "RFRF");
    afwd_line(nullptr);
}

bool afwd_offer() {
    FwdQueue* q = routing.fwdq.get();
    mscb* m = nullptr;
    for (int32_t n = fwdq_current(q); n; n = fwdq_next(q)) {
        if ((m = offerable(n))) break;
        ++afw.afwd_done; // cancelled or its file gone meanwhile: handled
    }
    if (!m) return false;
    afw.afwd_offers = m->number == afw.afwd_last ? afw.afwd_offers + 1 : 0;
    if (afw.afwd_offers >= AFWD_MAX_OFFERS) {
        afwd_give_up();
        return true;
    }
    afw.afwd_last = m->number;
    char qtc[32];
    std::snprintf(qtc, sizeof qtc, "QTC %d\n", static_cast<int>(q->count) - afw.afwd_done);
    a_send(ID_ALWAYS, qtc);
    const char* type = (m->flags & MS_TRAFFIC) ? "TT" : (m->flags & MS_BULLETIN) ? "BB" : "PP";
    afwd_header(*m, type);
    a_send(ID_NEVER, afw.afwd_line_buf);
    afw.afwd_time = core.now;
    set_active(AF_OFFER, "offer sent");
    return true;
}

void afwd_header(const mscb& m, const char* type) {
    std::snprintf(afw.afwd_line_buf, sizeof afw.afwd_line_buf, "AFAF %s %s %s %s %s\n", type, m.to,
                  m.at[0] ? m.at : m.to, m.from, m.bid);
    if (!settings.lowercase) {
        // The AMTOR alphabet has neither.
        replace_char(afw.afwd_line_buf, '#', '=');
        replace_char(afw.afwd_line_buf, '_', '-');
    }
    parse_fields(afw.afwd_line_buf, afw.offer, " \n");
}

void confirm_hdr(const char* line) {
    if (lnk.sending == 1 || says_nothing(line)) return;
    const int32_t n = fwdq_current(routing.fwdq.get());
    if (n != afw.afwd_last) {
        err_log("Message numbers do not match in confirm_hdr ()");
        return;
    }
    parsed_line& r = afw.afwd_reply;
    if (r.count > 0 && std::strcmp(r.field[0], "CRCR") == 0) {
        if (mscb* m = exact_msg(n)) {
            if (m->flags & MS_BULLETIN)
                forwarded(m); // a bulletin stays for reading (STATIC)
            else
                reject(m);
        }
        ++afw.afwd_done;
        next_or_finish(true);
        return;
    }
    char at_r[PF_FIELD_SIZE], at_o[PF_FIELD_SIZE], bid_r[PF_FIELD_SIZE], bid_o[PF_FIELD_SIZE];
    copy_field(at_r, r, 3, sizeof at_r);
    copy_field(at_o, afw.offer, 3, sizeof at_o);
    replace_char(at_r, '=', '#');
    replace_char(at_o, '=', '#');
    const bool same = r.count >= 5 && std::strcmp(r.field[0], "CFCF") == 0 &&
                      r.field[1][0] == afw.offer.field[1][0] &&
                      std::strcmp(r.field[2], afw.offer.field[2]) == 0 &&
                      std::strcmp(at_r, at_o) == 0 &&
                      std::strcmp(r.field[4], afw.offer.field[4]) == 0;
    copy_field(bid_r, r, 5, sizeof bid_r);
    copy_field(bid_o, afw.offer, 5, sizeof bid_o);
    replace_char(bid_r, '-', '_');
    replace_char(bid_o, '-', '_');
    if (!same || (bid_o[0] && std::strcmp(bid_o, bid_r) != 0)) {
        afw.afwd_cncn = 0;
        afwd_abort();
        return;
    }
    // Cancelled between the offer and the answer: the partner's open
    // message is abandoned, and the next offer passes this one over.
    if (!offerable(n)) {
        afw.afwd_cncn = 0;
        afwd_abort();
        return;
    }
    send_accepted(n);
}

void afwd_filed(const char* line) {
    if (xfr.xmit_fp) {
        afw.afwd_time = core.now; // the wait counts from the end of the text
        return;
    }
    if (timed_out()) {
        afw.afwd_cncn = 0;
        afwd_abort();
        return;
    }
    if (says_nothing(line)) return;
    if (!std::strstr(line, "NR ") && !std::strstr(line, "FILED")) {
        afw.afwd_cncn = 0;
        afwd_abort();
        return;
    }
    if (mscb* m = exact_msg(xfr.cur_msg)) {
        forwarded(m);
        log_event(EV_FORWARDED, m->number, core.remote_call);
    }
    ++afw.afwd_done;
    next_or_finish(false);
}

bool afwd_ncnc(const char* line) {
    if (empty(line)) return false;
    parse_fields(line, afw.afwd_reply, reply_delims);
    if (afw.afwd_reply.count != 1 || std::strcmp(afw.afwd_reply.field[0], "NCNC") != 0)
        return false;
    ctl_abort(0);
    close_session_files();
    kbd_putc('\n', 0);
    afwd_answer();
    a_send(ID_ALWAYS, words.over_word);
    return true;
}

void afwd_abort() {
    ctl_abort(0);
    close_session_files();
    a_send(ID_NEVER, "\nCNCN+?");
    afw.afwd_time = core.now;
    set_active(AF_CNCN, "offer stopped");
}

void afwd_give_up() {
    a_send(ID_ALWAYS, end_text("Too Many Retrys - Transfer Terminated SK\n\x04",
                               "Too Many Retrys - Transfer Terminated AR\n\x04"));
    set_active(AF_IDLE, "too many retries");
    core.mbo_on = 1;
    status_changed();
}

void afwd_answer() {
    set_active(AF_IDLE, "receiver");
    core.mbo_on = 1;
    if (afw.hooks.receive_mode) afw.hooks.receive_mode();
    status_changed();
}
