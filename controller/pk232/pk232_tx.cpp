// The PK-232 driver's sending side: the in-band codes of ctl_putc, ctl_abort,
// and ctl_poll with its status requests, commands, turn marker, end code,
// text held back while receiving and data blocks of at most five characters.
#include "controller/pk232/pk232.h"

#include "controller/sio_flush.h"
#include "core/settings.h"
#include "core/state.h"

namespace {

constexpr int16_t max_data = 5;     // characters in one data block
constexpr int16_t ready_limit = 50; // more waiting clears tx_ready
// Bytes of the longest block the poll frames: SOH SOH, type, six bytes each
// behind a DLE at worst (the call "ACxxxx"), ETB.
constexpr int16_t frame_room = 3 + 2 * 6 + 1;
// Characters the controller is given beyond those it has echoed: well
// inside its transmit buffer, well beyond a minute of air time.
constexpr int16_t unechoed_max = 400;

bool empty(const charq* q) {
    return charq_waiting(q) == 0;
}

// Signs the AMTOR alphabet carries under other codes on this controller.
int16_t xlat_out(int16_t c) {
    switch (c) {
    case '%': return 0x7C;
    case '@': return 0x7B;
    case '#': return 0x7D;
    case '*': return 0x07;
    case 0x0F: return 0x05; // who-are-you
    default: return c;
    }
}

const char* command_text(int16_t code) {
    switch (code) {
    case PC_CALL: return pk.call_buf;
    case PC_FEC: return "FE";
    case PC_STANDBY: return "AM";
    case PC_LISTEN: return "AL";
    case PC_CLEAR: return "TC";
    case PC_LETTERS: return "LO";
    default: return nullptr;
    }
}

// The next character of a data block, 0 when nothing waits.
int16_t next_data_char() {
    if (int16_t p = lc_take_pending(pk.lc_tx)) return p;
    int16_t c = 0;
    if (!empty(pk.hold_q))
        c = charq_get(pk.hold_q);
    else if (!empty(pk.tx_q))
        c = charq_get(pk.tx_q);
    else
        return 0;
    if (settings.lowercase == 1) c = lc_encode(pk.lc_tx, c, LC_SHIFT_PK232);
    return c;
}

// The end code goes to the controller in a data block.
void end_code_out() {
    if (lnk.link_mode != LM_ARQ || lnk.sending != 1) return;
    pk.end_sent = 1;
    pk.end_echo_left = pk.unechoed;
}

// The marker's wait applies to a link the mailbox is not in the middle of.
bool turn_may_be_asked() {
    const bool free_link = lnk.link_status == LS_IDL || lnk.link_status == LS_SBY;
    return free_link || (core.mbo_on != 1 && core.fwd_active == 0);
}

// A turn marker went while the last report said this station sends, and
// the caller has the turn now (a report, or its text), with none of the
// text after the marker sent yet: the controller holds that text until the
// caller hands over, unless the driver asks for the turn (once).
bool turn_taken_since_marker() {
    if (!pk.turn_check || lnk.link_mode != LM_ARQ) return false;
    if (lnk.sending == 1 || pk.turn_requested || !turn_may_be_asked()) return false;
    const bool text_waits = pk.unechoed > pk.turn_echo_left || !empty(pk.hold_q) ||
                            !empty(pk.tx_q) || pk.lc_tx.pending != 0;
    if (!text_waits) pk.turn_check = 0;
    return text_waits;
}

} // namespace

void pk_putc(int16_t ch) {
    if (settings.amtport < 0 || !pk.tx_q) return;
    if (ch == 0x04) {
        ctl_end_code();
        if (lnk.link_status == LS_PHA && lnk.link_mode == LM_ARQ && lnk.sending == 1)
            charq_put(PC_STANDBY, pk.cmd_q);
    }
    if (ch == 0x0F) ctl_aab_start();
    if (core.console_mode == CM_LOCAL) {
        lnk.tx_ready = 1;
        if (ch == 0x0A) ctl_show("\r");
        charq_put(ch, pk.echo_q);
        return;
    }
    if (ch == 0x0A)
        ++pk.lf_count;
    else if ((ch & 0xFF) >= 0x20)
        pk.lf_count = 0;
    if (pk.lf_count > 2 || ch == 0) return;

    if (pk.soh_count != 0) {
        ++pk.soh_count;
        pk.call_buf[pk.soh_count] = static_cast<char>(ch);
        if (pk.soh_count == 5) {
            charq_put(PC_CALL, pk.cmd_q);
            pk.soh_count = 0;
        }
        return;
    }
    if (ch == 0x01) {
        pk.soh_count = 1;
        return;
    }
    if (ch == 0x1B) {
        pk.esc_flag = 1;
        return;
    }
    if (pk.esc_flag) {
        pk.esc_flag = 0;
        if (ch == 'A' || ch == 'a') charq_put(PC_STANDBY, pk.cmd_q);
        return;
    }
    if (ch == 0x18) {
        pk_drop_host_q();
        charq_put(PC_CLEAR, pk.cmd_q);
        return;
    }
    if (ch == 0x02 || ch == 0x06) {
        charq_put(ch, pk.cmd_q);
        return;
    }
    if (ch == 0x7F) {
        charq_put(PC_LETTERS, pk.cmd_q);
        return;
    }
    charq_put(ch == 0x0A ? 0x0D : ch, pk.tx_q);
    if (charq_waiting(pk.tx_q) > ready_limit) {
        lnk.tx_ready = 0;
        lnk.link_status = LS_TFC;
    }
}

void pk_abort(int16_t flag) {
    if (settings.amtport < 0 || !pk.tx_q) return;
    charq_clear(pk.tx_q);
    pk_drop_host_q();
    charq_clear(pk.hold_q);
    pk.turn_check = 0;
    pk.lc_tx.pending = 0; // a letter held behind a shift code is unsent text too
    charq_put(PC_CLEAR, pk.cmd_q);
    charq_puts(settings.lowercase == 1 && flag == 1 ? "...\r\n" : "\r\n", pk.tx_q);
}

void pk_poll() {
    if (settings.amtport < 0 || !pk.tx_q) return;
    sio_show_events();
    // Nothing is queued for a controller that is not set up: what waits
    // goes once it is.
    if (pk.gate.owed) {
        pk_setup_when_answering();
        return;
    }
    const int64_t now = core.now;
    if (lnk.tx_ready == 0 && empty(pk.tx_q) && lnk.link_status == LS_IDL) lnk.tx_ready = 1;
    if (lnk.sending == 1 || lnk.link_status == LS_SBY) pk.turn_requested = 0;
    while (!empty(pk.raw_q)) pk_frame_byte(charq_get(pk.raw_q));
    pk_pump();
    // host_q is linear: a frame is queued only when the whole of it fits.
    if (charq_room(pk.host_q) < frame_room) return;

    if (pk.reply_seen == 0 && pk.last_exchange + 5 < now) {
        pk_queue_command("GG");
        pk.last_exchange = now;
        return;
    }
    if (pk.reply_seen == 0) return;
    if (pk.last_op_poll != now) {
        pk_queue_command("OP");
        pk.last_exchange = pk.last_op_poll = now;
        return;
    }
    if (turn_taken_since_marker()) {
        pk.turn_check = 0;
        pk.turn_requested = 1;
        pk.last_exchange = now;
        pk_queue_command("AG");
        return;
    }
    if (!empty(pk.cmd_q)) {
        int16_t code = charq_get(pk.cmd_q);
        pk.last_exchange = now;
        if (const char* text = command_text(code)) {
            pk_queue_command(text);
            if (code == PC_CLEAR) ctl_kbd_focus();
            if (code == PC_CLEAR || code == PC_STANDBY) pk.unechoed = 0; // its buffer is emptied
        }
        pk_pump();
        return;
    }

    int16_t head = charq_peek(pk.tx_q);
    // A character left behind a shift code counts as waiting text.
    bool pending = pk.lc_tx.pending != 0;
    if (head == 0 && empty(pk.hold_q) && !pending) return;

    if (head == 0x03) {
        if (!turn_may_be_asked()) return;
        if (lnk.sending == 0 && pk.turn_requested == 0) {
            pk_queue_command("AG");
            pk.turn_requested = 1;
        } else if (lnk.sending == 1 && lnk.link_mode == LM_ARQ) {
            // The report may be older than the caller's break-in.
            pk.turn_check = 1;
            pk.turn_echo_left = pk.unechoed;
        }
        charq_get(pk.tx_q);
        pk_pump();
        return;
    }
    if (head == 0x04) {
        if (lnk.link_status != LS_SBY) {
            pk.last_exchange = now;
            charq_puts("\x01\x01\x20\x04\x17", pk.host_q);
            end_code_out();
            core.pass_busy = 1;
        }
        charq_get(pk.tx_q);
        pk_pump();
        return;
    }
    if (lnk.sending == 0 && lnk.link_status < LS_OVR) {
        while (!empty(pk.tx_q) && charq_peek(pk.tx_q) != 0x03 && charq_room(pk.hold_q) > 0)
            charq_put(charq_get(pk.tx_q), pk.hold_q);
        return;
    }
    if (pk.unechoed >= unechoed_max) return; // the controller's buffer is full enough
    pk.last_exchange = now;
    if (empty(pk.hold_q) && empty(pk.tx_q) && !pending) return;
    charq_puts("\x01\x01\x20", pk.host_q);
    core.pass_busy = 1; // the pump sends the block from the next pass on
    for (int16_t n = 0; n < max_data; ++n) {
        int16_t c = next_data_char();
        if (c == 0) break;
        if (c == 0x04) end_code_out();
        pk_put_data(xlat_out(c));
        ++pk.unechoed;
    }
    charq_put(0x17, pk.host_q);
    pk_pump();
}
