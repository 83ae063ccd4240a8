// The PK-232 driver's receiving side: the frame parser, the status reports
// that set the link state, received text through the line filter, the echo
// of sent text, and the queues that ctl_getc and ctl_get_echo read.
#include "controller/pk232/pk232.h"

#include "core/settings.h"
#include "core/state.h"
#include "platform/ascii.h"

namespace {

constexpr int16_t frame_max = 128;

int16_t xlat_in(int16_t c) {
    switch (c) {
    case 0x7C: return '%';
    case 0x7B: return '@';
    case 0x7D: return '#';
    case 0x07: return '*';
    default: return c;
    }
}

// Fifth character of a status report; -1 leaves link_status as it is.
int16_t status_of(char c, bool arq) {
    switch (c) {
    case '0': return arq ? LS_PHA : LS_SBY;
    case '1': return LS_PHA;
    case '2': return LS_OVR;
    case '3': return LS_IDL;
    case '4': return LS_TFC;
    case '5': return LS_ERR;
    case '6': return LS_RQR;
    default: return -1;
    }
}

void direction(char c) {
    c = ascii_upper(c);
    if (c == 'S') {
        lnk.sending = 1;
        pk.lc_rx.lower = 0;
    } else if (c == 'R') {
        lnk.sending = 0;
        pk.lc_tx.lower = 0;
        pk.lc_echo.lower = 0;
    }
}

// Raises link_changed when (link_mode, link_status, sending) differs from
// what was last reported.
void note_change() {
    if (lnk.link_mode != pk.last_mode || lnk.link_status != pk.last_status ||
        lnk.sending != pk.last_sending) {
        lnk.link_changed = 1;
        pk.last_mode = lnk.link_mode;
        pk.last_status = lnk.link_status;
        pk.last_sending = lnk.sending;
    }
}

// Text on an ARQ link tells whose turn it is before the next status report:
// this station no longer sends.
void turn_went_over() {
    if (lnk.link_mode != LM_ARQ || lnk.sending != 1) return;
    direction('R');
    note_change();
}

bool starts(const char* text, const char* word) {
    for (int i = 0; i < 4; ++i)
        if (ascii_upper(text[i]) != word[i]) return false;
    return true;
}

// The link this station ended is over although no report said standby:
// the controller was in standby for less than a poll before another station
// linked. The standby is reported now, so that the link watch ends the old
// session and greets the new caller, whose link the next poll, at once,
// reports. What the old link left in the controller goes.
void old_link_over() {
    pk.end_sent = 0;
    lnk.sending = 0;
    lnk.link_mode = LM_FEC;
    lnk.link_status = LS_SBY;
    charq_put(PC_CLEAR, pk.cmd_q);
    pk.last_op_poll = 0;
}

void response(const char* t, int16_t len) {
    pk.reply_seen = 1;
    const int64_t now = core.now;
    // Status and direction only where the report carries them: the buffer
    // beyond the text still holds an earlier, longer block.
    const char st = len > 4 ? t[4] : 0, dir = len > 5 ? t[5] : 0;
    const bool arq = starts(t, "OPAC");
    const bool report = len >= 2 && ascii_upper(t[0]) == 'O' && ascii_upper(t[1]) == 'P';
    if (!arq && report) pk.end_sent = 0;
    // Receiving after the end code: a new link only once everything before
    // the end code has been echoed (else the caller broke in on this link,
    // and the end code still waits), or when the report says phasing.
    if (arq && pk.end_sent && (st == '1' || (ascii_upper(dir) == 'R' && pk.end_echo_left == 0))) {
        old_link_over();
    } else if (arq) {
        lnk.link_mode = LM_ARQ;
        pk.last_arq_report = now;
        direction(dir);
        if (int16_t s = status_of(st, true); s >= 0) lnk.link_status = s;
    } else if (starts(t, "OPFE") || starts(t, "OPAL")) {
        lnk.link_mode = LM_FEC;
        direction(dir);
        if (int16_t s = status_of(st, false); s >= 0) lnk.link_status = s;
    } else if (starts(t, "OPAM")) {
        if (core.mbo_on == 1 && core.session_state != SS_SBY &&
            pk.last_arq_report + settings.amtortimeout > now) {
            lnk.link_mode = LM_ARQ;
            lnk.link_status = LS_PHA;
        } else {
            lnk.sending = 0;
            lnk.link_mode = LM_FEC;
            lnk.link_status = LS_SBY;
        }
    }
    // Everything given to the controller has gone, or it was dropped.
    if (report && ((lnk.link_status == LS_IDL && lnk.sending == 1) || lnk.link_status == LS_SBY))
        pk.unechoed = pk.turn_echo_left = pk.end_echo_left = 0;
    if (report && lnk.link_status == LS_SBY) pk.turn_check = 0;
    note_change();
}

int16_t take_off(int16_t left, int16_t n) {
    return static_cast<int16_t>(left > n ? left - n : 0);
}

// `n` characters came back in the echo: gone from the controller's buffer.
// Text after a turn marker among them shows that this station sent after it.
void echoed(int16_t n) {
    if (pk.turn_check && n > pk.turn_echo_left) pk.turn_check = 0;
    pk.turn_echo_left = take_off(pk.turn_echo_left, n);
    pk.end_echo_left = take_off(pk.end_echo_left, n);
    pk.unechoed = take_off(pk.unechoed, n);
}

// Translation and the lowercase convention; 0 when the character is dropped.
int16_t decode(int16_t c, lc_recv& flags) {
    c = xlat_in(c);
    if (settings.lowercase == 1) return lc_decode(flags, c, LC_SHIFT_PK232);
    return c == LC_SHIFT_PK232 ? 0 : c;
}

void handle_frame() {
    switch (pk.frame_type) {
    case PF_RESPONSE: response(pk.frame, pk.frame_len); break;
    case PF_RECEIVED:
        // Text from the other station of an ARQ link: it holds the turn.
        // The status poll says so only up to a second later, and a line
        // that answers this station's change-over must not find it still
        // sending. So too this station's own "+?" in the echo.
        if (pk.frame_len > 0) turn_went_over();
        [[fallthrough]];
    case PF_MONITORED:
        for (int16_t i = 0; i < pk.frame_len; ++i)
            if (int16_t c = decode(static_cast<signed char>(pk.frame[i]), pk.lc_rx))
                line_filter_put(pk.rx_filter, c, pk.rx_q);
        break;
    case PF_ECHO:
        echoed(pk.frame_len);
        for (int16_t i = 0; i < pk.frame_len; ++i)
            if (int16_t c = decode(static_cast<signed char>(pk.frame[i]), pk.lc_echo)) {
                charq_put(c, pk.echo_q);
                // "+?" has gone out: the controller hands the turn over.
                if (pk.echo_prev == '+' && c == '?') turn_went_over();
                pk.echo_prev = c;
            }
        break;
    case PF_OTHER: pk.reply_seen = 1; break;
    default: break; // unknown types are read and dropped
    }
}

int16_t type_of(int16_t b) {
    switch (b) {
    case 0x4F: return PF_RESPONSE;
    case 0x30: return PF_RECEIVED;
    case 0x3F: return PF_MONITORED;
    case 0x2F: return PF_ECHO;
    case 0x5F: return PF_OTHER;
    default: return PF_UNKNOWN;
    }
}

} // namespace

// A frame starts at any SOH (dropping one in progress) and ends at ETB. Bytes
// outside a frame, and a second ETB, mean nothing: a frame is handled once.
void pk_frame_byte(int16_t b) {
    const int16_t u = b & 0xFF;
    if (pk.dle) {
        pk.dle = 0;
    } else if (u == 0x01) {
        pk.in_frame = 1;
        pk.frame_type = PF_NONE;
        pk.frame_len = 0;
        pk.frame[0] = 0;
        return;
    } else if (!pk.in_frame) {
        return;
    } else if (u == 0x10 && pk.frame_type != PF_NONE) {
        pk.dle = 1;
        return;
    } else if (u == 0x17) {
        pk.last_exchange = core.now;
        pk.in_frame = 0;
        handle_frame();
        return;
    }
    if (!pk.in_frame) return;
    if (pk.frame_type == PF_NONE) {
        pk.frame_type = type_of(u);
        return;
    }
    if (pk.frame_len < frame_max) {
        pk.frame[pk.frame_len++] = static_cast<char>(b);
        pk.frame[pk.frame_len] = 0;
    }
}

int16_t pk_getc() {
    return ctl_take_received(pk.rx_q);
}

int16_t pk_get_echo() {
    return ctl_take_echo(pk.echo_q);
}

void pk_local_key(int16_t key) {
    ctl_queue_local_key(key, pk.rx_q);
}
