// The escape-command driver (see esc.h): start-up, the in-band codes, the
// status bytes and the driver record.
#include "controller/esc/esc.h"

#include "core/settings.h"
#include "core/state.h"
#include "platform/serial.h"

#include <cstdio>

// Holds the shared stx state `t`, the send and receive shift states, the pass-through flag and the
// last sending direction.
esc_state esc;

namespace {

// Writes one byte straight to the port, bypassing the text queue.
bool raw(uint8_t b) {
    return sio_raw_write(esc.t.port, b);
}

void esc_puts(const char* text) {
    for (const char* p = text; *p; ++p) esc_putc(static_cast<signed char>(*p));
}

// Status bits: 0-2 link status, 3 sending, 4-5 mode; 0x9A gives status 2, sending 1, mode 1. A
// byte equal to the last status is ignored. A direction change resets the shift state of the side
// now active.
bool status_byte(uint8_t b) {
    b = esc_status_of(b);
    if (b == esc.t.last_status) return false;
    esc.t.last_status = b;
    lnk.link_status = static_cast<int16_t>(b & 0x07);
    lnk.sending = static_cast<int16_t>((b >> 3) & 1);
    lnk.link_mode = static_cast<int16_t>((b >> 4) & 0x03);
    lnk.link_changed = 1;
    if (lnk.sending != esc.last_sending) {
        if (lnk.sending)
            esc.lc_rx.lower = 0;
        else
            esc.lc_tx.lower = 0;
        esc.last_sending = lnk.sending;
    }
    return true;
}

// A set high bit marks a status byte. 0x07 arrives as an apostrophe. With LOWERCASE 1 a shift code
// decodes to 0 and is consumed here.
bool rx_byte(uint8_t b) {
    if (b & 0x80) return status_byte(b);
    int16_t c = b == 0x07 ? '\'' : b;
    esc.t.aab_due = c == '$' && lnk.link_mode == LM_ARQ && core.monitoring == 0;
    if (settings.lowercase == 1 && (c = lc_decode(esc.lc_rx, c, LC_SHIFT_WIRE)) == 0) return true;
    stx_received(esc.t, c);
    return true;
}

int16_t take_pending() {
    return lc_take_pending(esc.lc_tx);
}

// With LOWERCASE 1, shift codes are applied before 0x0F is mapped to '$'.
uint8_t encode(int16_t c) {
    if (settings.lowercase == 1) c = lc_encode(esc.lc_tx, c, LC_SHIFT_WIRE);
    if (c == 0x0F) c = '$'; // who-are-you
    return static_cast<uint8_t>(c);
}

// The set-up once the port is open; a write that gives up skips the rest,
// which runs again once the controller answers.
void setup() {
    serial_get().set_line(serial_line_setting(settings.amtrate)); // functions 9 and 6: nothing
    sio_drain();
    // AMT_D 0 forces LOWERCASE 0 as well as the shorter parameter string.
    if (settings.amt_d == 0) settings.lowercase = 0;
    stx_build_answerback(esc.t);
    esc.t.port.failed = 0;
    char params[40];
    if (settings.amt_d == 0)
        std::snprintf(params, sizeof params, "L0N0T90A");
    else
        std::snprintf(params, sizeof params, "L0N0D%dF%dT90A", settings.amt_d, settings.amt_f);
    for (const char* part :
         {"\033I", static_cast<const char*>(settings.myselcal), static_cast<const char*>(params)}) {
        esc_puts(part);
        if (esc.t.port.failed) return;
    }
}

const stx_ops ops = {
    .putc = esc_putc,
    .rx_byte = rx_byte,
    .take_pending = take_pending,
    .encode = encode,
    .setup = setup,
};

} // namespace

// Only low bits 6 and 7 are remapped, to 0x96 and 0x97; 0x8E (low bits 6) becomes 0x96, and any
// other byte is returned as is.
uint8_t esc_status_of(uint8_t b) {
    switch (b & 0x07) {
    case 6: return 0x96;
    case 7: return 0x97;
    default: return b;
    }
}

// The stx state is reset in place and kept; every other field returns to its default.
void esc_reset() {
    stx_state t = esc.t;
    stx_reset(t);
    esc = esc_state{};
    esc.t = t;
}

// The queues are created even without a port, so ctl_getc and ctl_get_echo work; the port is
// opened only when AMTPORT is not negative.
void esc_init() {
    stx_create(esc.t);
    if (settings.amtport < 0) return;
    sio_open(esc.t.port);
    setup();
}

// ESC starts pass-through: bytes go raw until 'A' or 'a' ends the command. 0x03 and 0x7F bypass
// the queue. 0 is dropped because 0 means nothing.
void esc_putc(int16_t ch) {
    if (settings.amtport < 0 || !esc.t.tx_q || ch == 0) return;
    if (ch == 0x1B) esc.pass_through = 1;
    if (esc.pass_through) {
        raw(static_cast<uint8_t>(ch));
        if (ch == 'A' || ch == 'a') esc.pass_through = 0;
        return;
    }
    if (ch == 0x03 || ch == 0x7F) {
        raw(static_cast<uint8_t>(ch));
        return;
    }
    stx_queue_text(esc.t, ch);
}

// Pass-through is cleared too, so a command cut off by the abort does not swallow later text.
void esc_abort(int16_t flag) {
    if (settings.amtport < 0 || !esc.t.tx_q) return;
    esc.lc_tx.pending = 0; // a character held behind a shift code is unsent text too
    esc.pass_through = 0;
    stx_abort(esc.t, flag);
}

void esc_poll() {
    if (settings.amtport < 0 || !esc.t.tx_q) return;
    stx_poll(esc.t, ops);
}

// Suspend and shutdown send only ESC, leaving pass-through on; resume runs the full init again.
const ctl_driver esc_driver = {
    .name = "escape-command",
    .init = esc_init,
    .shutdown = [] { esc_putc(0x1B); }, // the command left open: no calls taken
    .putc = esc_putc,
    .abort = esc_abort,
    .getc = [] { return stx_getc(esc.t); },
    .get_echo = [] { return ctl_take_echo(esc.t.echo_q); },
    .poll = esc_poll,
    .suspend = [] { esc_putc(0x1B); },
    .resume = esc_init,
    .local_key = [](int16_t key) { stx_local_key(esc.t, key, esc_abort); },
    .wait_fd = [] { return serial_get().wait_fd(); },
    .reset = esc_reset,
};
