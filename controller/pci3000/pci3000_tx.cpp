// The PCI-3000 driver's sending side: the in-band codes of ctl_putc, the
// SELCAL of a call, ctl_abort and standby, and the transmit step with its
// room requests.
#include "controller/pci3000/pci3000.h"

#include "core/settings.h"
#include "core/state.h"
#include "platform/clock.h"
#include "platform/ioport.h"

namespace {

constexpr int16_t ready_limit = 100; // characters queued before tx_ready drops
constexpr int16_t room_needed = 246; // the card takes text while it reports more room
constexpr int16_t room_all_sent = 255;
constexpr int16_t selcal_idle = 999;
constexpr int16_t room_wait_polls = 10; // a card answers a room request at once
constexpr int room_wait_ms = 10;
constexpr int busy_card_ms = 100; // a link or transmission up, or text waiting
constexpr uint16_t port_status = 0x262;
constexpr uint8_t st_cannot_take = 0x02;

bool empty(const charq* q) {
    return charq_waiting(q) == 0;
}

// One letter of a call's SELCAL; after the fourth the call goes out.
void selcal_letter(int16_t ch) {
    pci_write(ch >= 'A' && ch <= 'Z' ? static_cast<uint8_t>(ch) : 'X');
    if (++pci.selcal_pos < 4) return;
    pci_write(0x00);
    charq_put(0x81, pci.tx_q);
    pci.selcal_pos = selcal_idle;
}

// The in-band codes that act whatever the escape flag says; true when the
// character has been dealt with.
bool command(int16_t ch) {
    switch (ch) {
    case 0x01:
        pci_standby();
        pci_write(0xA6);
        pci.selcal_pos = 0;
        return true;
    case 0x02:
        pci_abort(0);
        charq_put(0x82, pci.tx_q);
        charq_put(0x8A, pci.tx_q);
        return true;
    case 0x03:
        if (lnk.link_mode == LM_FEC)
            pci_standby();
        else if (lnk.link_mode == LM_ARQ)
            pci_write(0x8A);
        return true;
    case 0x04:
        charq_put(0x8B, pci.tx_q);
        pci.end_requested = 1;
        return true;
    case 0x06:
        pci_standby();
        charq_put(0x84, pci.tx_q);
        return true;
    case 0x0D: return true;                   // the card ends lines itself
    case 0x0F: ctl_aab_start(); return false; // and on as text: the card's "$"
    case 0x1B: pci.esc_flag = 1; return true;
    case 0x7F: pci_write(0x8C); return true;
    default: return false;
    }
}

void queue_text(int16_t ch) {
    pci.lf_run = ch == 0x0A ? static_cast<int16_t>(pci.lf_run + 1) : ch >= 0x20 ? 0 : pci.lf_run;
    if (pci.lf_run > 2) return;
    if (ch == 0x0A) charq_put(0x0D, pci.tx_q);
    charq_put(ch, pci.tx_q);
    lnk.link_status = LS_TFC;
    if (pci.counter++ > ready_limit && lnk.tx_ready == 1) {
        lnk.tx_ready = 0;
        lnk.link_changed = 1;
    }
}

bool echoed(int16_t c) {
    return (c >= 0x20 && c <= 0x7E) || c == 0x0D || (c == 0x0A && lnk.link_status != LS_SBY);
}

} // namespace

void pci_putc(int16_t ch) {
    if (settings.amtport < 0 || !pci.tx_q || ch < 1) return;
    if (pci.selcal_pos < 4) {
        selcal_letter(ch);
        return;
    }
    if (command(ch)) return;
    if (pci.esc_flag) {
        if (ch == 'A') {
            pci.esc_flag = 0;
            pci_standby();
        }
        return;
    }
    queue_text(ch);
}

void pci_abort(int16_t flag) {
    if (settings.amtport < 0 || !pci.tx_q) return;
    charq_clear(pci.tx_q);
    pci.lc_tx.pending = 0; // a character held behind a shift code is unsent text too
    pci_write(0xC6);
    lnk.tx_ready = 1;
    lnk.link_changed = 1;
    pci.counter = 0;
    if (flag == 1 && settings.lowercase == 1) charq_puts("...\r\n", pci.tx_q);
}

void pci_standby() {
    pci_abort(0);
    pci_write(0x80);
}

void pci_transmit() {
    if (core.now != pci.last_room_request) {
        pci.last_room_request = core.now;
        if (pci_write(0xC4)) pci.room_wait = room_wait_polls;
    }
    // The card has no descriptor to wait on: the main loop is told when to
    // poll it next.
    if (pci.room_wait > 0) {
        --pci.room_wait;
        wait_poll_within(room_wait_ms);
    } else if (lnk.link_status != LS_SBY || !empty(pci.tx_q)) {
        wait_poll_within(busy_card_ms);
    }
    if (pci.room == room_all_sent && lnk.tx_ready == 0 && empty(pci.tx_q) &&
        (lnk.link_status == LS_IDL || lnk.link_status == LS_SBY)) {
        lnk.tx_ready = 1;
        lnk.link_changed = 1;
        pci.counter = 0;
    }
    io_ports& io = ioport_get();
    // A character left behind a shift code counts as waiting text.
    while ((!empty(pci.tx_q) || pci.lc_tx.pending) && pci.room > room_needed) {
        if (!gate_wait(pci.gate, [&] {
                return io.in(port_status)&st_cannot_take ? wait_step::stalled : wait_step::done;
            }))
            return;
        if (lnk.sending == 0 && lnk.link_status < LS_OVR) return;
        core.pass_busy = 1;
        if (int16_t p = lc_take_pending(pci.lc_tx)) {
            pci_write(static_cast<uint8_t>(p));
            --pci.room;
            continue;
        }
        int16_t c = charq_get(pci.tx_q);
        if (c & 0x80) { // a card command
            pci_write(static_cast<uint8_t>(c));
            --pci.room;
            return;
        }
        if (echoed(c)) charq_put(c, pci.echo_q);
        if (settings.lowercase == 1) c = lc_encode(pci.lc_tx, c, LC_SHIFT_WIRE);
        pci_write(static_cast<uint8_t>(c));
        --pci.room;
    }
}
