// The steps the escape-command and word-command drivers share (see
// serial_text.h).
#include "controller/serial_text.h"

#include "controller/charq.h"
#include "controller/ctl.h"
#include "core/link.h"
#include "core/settings.h"
#include "core/state.h"
#include "platform/serial.h"

#include <cstdio>

namespace {

constexpr int16_t ready_limit = 100; // characters queued before tx_ready drops
constexpr int reads_per_poll = 512; // a controller that never stops talking still lets the loop run

bool empty(const charq* q) {
    return charq_waiting(q) == 0;
}

bool echoed(int16_t c) {
    return (c >= 0x20 && c <= 0x7E) || c == 0x0D || c == 0x0A;
}

// The next byte for the controller: a character held behind a shift code,
// else the oldest held-back text, else tx_q, echoed as the program gave it
// and then encoded; -1 when nothing waits.
int next_byte(stx_state& t, const stx_ops& ops) {
    if (int16_t p = ops.take_pending ? ops.take_pending() : 0) return p & 0xFF;
    charq* q = !empty(t.hold_q) ? t.hold_q : t.tx_q;
    int16_t c = charq_get(q);
    if (c == 0) return -1;
    if (echoed(c)) charq_put(c, t.echo_q);
    return ops.encode(c);
}

} // namespace

void stx_create(stx_state& t) {
    if (t.tx_q) return;
    t.tx_q = charq_new(1000);
    t.rx_q = charq_new(2000);
    t.echo_q = charq_new(1000);
    t.hold_q = charq_new(2000);
}

void stx_reset(stx_state& t) {
    stx_state fresh;
    fresh.tx_q = t.tx_q;
    fresh.rx_q = t.rx_q;
    fresh.echo_q = t.echo_q;
    fresh.hold_q = t.hold_q;
    t = fresh;
    for (charq* q : {t.tx_q, t.rx_q, t.echo_q, t.hold_q})
        if (q) charq_clear(q);
}

void stx_build_answerback(stx_state& t) {
    std::snprintf(t.aab_text, sizeof t.aab_text, "\003\nDE %s %s +?", settings.mycall,
                  settings.myselcal);
}

void stx_queue_text(stx_state& t, int16_t ch) {
    if (ch == 0x0F) ctl_aab_start();
    t.lf_run = ch == 0x0A ? static_cast<int16_t>(t.lf_run + 1) : 0;
    if (t.lf_run > 2) return;
    if (ch == 0x0A) charq_put(0x0D, t.tx_q);
    charq_put(ch, t.tx_q);
    if (t.counter++ > ready_limit) lnk.tx_ready = 0;
    if (core.console_mode == CM_LOCAL) charq_put(ch, t.echo_q);
}

void stx_abort(stx_state& t, int16_t flag) {
    charq_clear(t.tx_q);
    charq_clear(t.hold_q);
    sio_raw_write(t.port, 0x18);
    if (flag == 1) charq_puts("...\r\n", t.tx_q);
}

void stx_received(stx_state& t, int16_t c) {
    if ((c & 0xFF) < 0x20 && c != 0x0D && c != 0x0A) return;
    line_filter_put(t.rx_filter, c, t.rx_q);
}

void stx_poll(stx_state& t, const stx_ops& ops) {
    sio_show_events();
    if (core.console_mode == CM_LOCAL) {
        lnk.tx_ready = 1;
        lnk.link_changed = 1;
        charq_clear(t.tx_q);
    }
    if (core.now != t.last_request) {
        t.last_request = core.now;
        sio_raw_write(t.port, 0x05);
    }
    if (t.aab_due && settings.aab != 0 && lnk.link_status == LS_IDL) {
        t.aab_due = 0;
        for (const char* p = t.aab_text; *p; ++p) ops.putc(*p);
    }

    // The answer to the status request of each second, when it changes
    // nothing, is no reason for the main loop to hurry.
    serial_port& port = serial_get();
    bool heard = false;
    for (int n = 0; n < reads_per_poll && (port.status() & SIO_RX_READY); ++n) {
        if (ops.rx_byte(port.read())) core.pass_busy = 1;
        heard = true;
    }
    // A device that talks but takes nothing is not set up again: each try
    // would wait for it.
    if (heard && t.port.gate.owed && (port.status() & SIO_TX_READY) && gate_answered(t.port.gate)) {
        core.pass_busy = 1;
        ops.setup();
    }

    if (lnk.tx_ready == 0 && empty(t.tx_q) && lnk.link_status == LS_IDL) {
        lnk.tx_ready = 1;
        lnk.link_changed = 1;
        t.counter = 0;
    }
    if (lnk.sending == 0 && lnk.link_status < LS_OVR) {
        // All of it, while hold_q has room: tx_q is linear and fills when
        // it is not read out.
        while (!empty(t.tx_q) && charq_room(t.hold_q) > 0) charq_put(charq_get(t.tx_q), t.hold_q);
        return;
    }
    if (!(port.status() & SIO_TX_READY)) return;
    if (int b = next_byte(t, ops); b >= 0) {
        port.write(static_cast<uint8_t>(b));
        core.pass_busy = 1;
    }
}

int16_t stx_getc(stx_state& t) {
    return ctl_take_received(t.rx_q);
}

void stx_local_key(stx_state& t, int16_t key, void (*abort)(int16_t flag)) {
    ctl_queue_local_key(key, t.rx_q);
    if (key == 0x82) abort(0);
}
