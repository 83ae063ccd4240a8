// The PCI-3000 driver's receive step: room reports, the status reports that
// set the link state, and received text through the lowercase convention and
// the line filter.
#include "controller/pci3000/pci3000.h"

#include "core/settings.h"
#include "core/state.h"
#include "platform/ioport.h"

namespace {

constexpr uint16_t port_data_in = 0x260, port_status = 0x262;
constexpr uint8_t st_byte_waiting = 0x01, st_cannot_take = 0x02;
constexpr uint8_t room_report = 0xC4;

int16_t from_card(int16_t c) {
    switch (c) {
    case 0x07: return '*';
    case '!': return '%';
    case '&': return '@';
    default: return c;
    }
}

void clear_lowercase() {
    pci.lc_rx.lower = 0;
    pci.lc_tx.lower = 0;
}

bool phasing() {
    return lnk.link_status == LS_PHA && !pci.listen;
}

void set_link(int16_t mode, int16_t status) {
    lnk.link_mode = mode;
    lnk.link_status = status;
}

void status_report(uint8_t b) {
    switch (b) {
    case 0x80:
        pci.listen = 0;
        if (pci.keep_phase)
            pci.keep_phase = 0;
        else
            set_link(LM_FEC, LS_SBY);
        break;
    case 0x81:
        lnk.link_mode = LM_ARQ;
        if (!pci.listen) lnk.link_status = LS_PHA;
        pci.keep_phase = 0;
        break;
    case 0x82: set_link(LM_FEC, LS_SBY); break;
    case 0x84:
        set_link(LM_ARQ, LS_SBY);
        pci.listen = 1;
        break;
    case 0x8A:
        if (lnk.link_mode == LM_FEC) lnk.sending = 1;
        break;
    case 0x8B:
        if (lnk.link_mode == LM_FEC) lnk.sending = 0;
        break;
    case 0xD1:
    case 0xD2:
    case 0xD3:
    case 0xD4: {
        static constexpr int16_t traffic[] = {LS_TFC, LS_IDL, LS_RQR, LS_ERR};
        if (!phasing()) lnk.link_status = traffic[b - 0xD1];
        break;
    }
    case 0xD6:
    case 0xD7:
    case 0xD8: set_link(LM_ARQ, LS_IDL); break;
    case 0xD9:
    case 0xDA:
        set_link(LM_FEC, LS_IDL);
        lnk.sending = 0;
        break;
    case 0xDB:
        lnk.sending = 0;
        clear_lowercase();
        break;
    case 0xDC:
        lnk.sending = 1;
        lnk.link_mode = LM_ARQ;
        clear_lowercase();
        break;
    case 0xDD: pci.keep_phase = 1; break;
    case 0xDE:
        set_link(LM_FEC, LS_SBY);
        lnk.sending = 0;
        pci.keep_phase = 0;
        break;
    default: break;
    }
    if (lnk.link_status == pci.last_status && lnk.link_mode == pci.last_mode &&
        lnk.sending == pci.last_sending)
        return;
    if (lnk.sending != pci.last_sending) {
        clear_lowercase();
        pci.lc_rx.shift_seen = 0;
    }
    if (pci.end_requested && lnk.link_mode == LM_FEC && lnk.link_status == LS_SBY) {
        pci.end_requested = 0;
        charq_put(0x80, pci.tx_q);
    }
    lnk.link_changed = 1;
    pci.last_status = lnk.link_status;
    pci.last_mode = lnk.link_mode;
    pci.last_sending = lnk.sending;
}

void text(int16_t c) {
    if (lnk.sending == 1) {
        if (c == 0) charq_put('@', pci.rx_q);
        return;
    }
    if (settings.lowercase == 1 && (c = lc_decode(pci.lc_rx, c, LC_SHIFT_WIRE)) == 0) return;
    if (lnk.link_status == LS_SBY) return;
    if (c < 0x20 && c != 0x0D && c != 0x0A) return;
    line_filter_put(pci.rx_filter, c, pci.rx_q);
}

// What a byte from the card can change. A byte that changed none of it (a
// vanished card reads 0xFF for ever) is no reason for the main loop to hurry.
struct effects {
    int16_t rx, tx, room, value_follows, mode, status, sending, keep_phase, listen;
    bool operator==(const effects&) const = default;
};
effects effects_now() {
    return {charq_waiting(pci.rx_q),
            charq_waiting(pci.tx_q),
            pci.room,
            pci.value_follows,
            lnk.link_mode,
            lnk.link_status,
            lnk.sending,
            pci.keep_phase,
            pci.listen};
}

void take(uint8_t b) {
    if (pci.value_follows) {
        pci.value_follows = 0;
        pci.room = b;
        pci.room_wait = 0;
        return;
    }
    if (b == room_report) {
        pci.value_follows = 1;
        return;
    }
    if (b == 0 && settings.lowercase == 0) return;
    if (b & 0x80)
        status_report(b);
    else
        text(from_card(b));
}

} // namespace

void pci_receive() {
    io_ports& io = ioport_get();
    const uint8_t st = io.in(port_status);
    if (!(st & st_byte_waiting)) return;
    const uint8_t b = io.in(port_data_in);
    // The card answers again after a write that gave up: the set-up once
    // more, once the card can take bytes too (a vanished card reads 0xFF:
    // a byte waiting, and busy).
    if (pci.gate.owed && !(st & st_cannot_take) && gate_answered(pci.gate)) {
        core.pass_busy = 1;
        pci_setup();
    }
    const effects before = effects_now();
    take(b);
    if (!(effects_now() == before)) core.pass_busy = 1;
}
