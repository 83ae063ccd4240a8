// The PCI-3000 driver's side of the ports: bytes to the card with their
// translation and a bounded wait, detection and set-up, shutdown, suspend and
// resume, and the driver record.
#include "controller/pci3000/pci3000.h"

#include "core/settings.h"
#include "core/state.h"
#include "logs/log.h"
#include "platform/clock.h"
#include "platform/ioport.h"
#include "platform/keyboard.h"
#include "platform/process.h"
#include "platform/terminal.h"

#include <cstdio>
#include <cstring>
#include <string>

pci3000_state pci;

namespace {

constexpr uint16_t port_base = 0x260;
constexpr uint16_t port_data_in = 0x260, port_data_out = 0x261, port_status = 0x262,
                   port_reset = 0x264;
constexpr int port_count = 5;
constexpr uint8_t st_cannot_take = 0x02;
constexpr uint8_t card_found = 0xDF;
constexpr int reset_wait_ms = 3000;
const char* const not_found = "\r\nPCI-3000 Not Found\r\n";

// The card's alphabet for the signs it carries under other codes.
uint8_t to_card(uint8_t b) {
    switch (b) {
    case '*': return 0x07;
    case '%': return '!';
    case '@': return '&';
    case 0x0F: return '$'; // who-are-you
    default: return b;
    }
}

[[noreturn]] void absent(const std::string& why) {
    ctl_missing((why + not_found).c_str());
}

bool write_raw(uint8_t b) {
    io_ports& io = ioport_get();
    bool ok = gate_wait(pci.gate, [&] {
        if (io.in(port_status)&st_cannot_take) return wait_step::stalled;
        io.out(port_data_out, b);
        return wait_step::done;
    });
    if (!ok) pci.write_failed = 1;
    return ok;
}

} // namespace

bool pci_write(uint8_t b) {
    return write_raw(to_card(b));
}

bool pci_write_value(uint8_t b) {
    return write_raw(b);
}

void pci_reset() {
    pci3000_state fresh;
    fresh.tx_q = pci.tx_q;
    fresh.rx_q = pci.rx_q;
    fresh.echo_q = pci.echo_q;
    pci = fresh;
    for (charq* q : {pci.tx_q, pci.rx_q, pci.echo_q})
        if (q) charq_clear(q);
}

void pci_setup() {
    pci.write_failed = 0;
    // A step whose write gave up ends the set-up; it runs again once the card answers.
    auto commands = [](std::initializer_list<uint8_t> bytes) {
        for (uint8_t b : bytes)
            if (!pci_write(b)) return false;
        return true;
    };
    auto value_after = [](uint8_t command, int16_t value) {
        return pci_write(command) && pci_write_value(static_cast<uint8_t>(value & 0xFF));
    };
    if (!commands({0xC5, 0xA8})) return;
    char aab[64];
    std::snprintf(aab, sizeof aab, "\r\nDE %s %s ", settings.mycall, settings.myselcal);
    for (size_t i = 0; i <= std::strlen(aab); ++i) // with its terminating 0
        if (!pci_write(static_cast<uint8_t>(aab[i]))) return;
    if (!pci_write(0xA4)) return;
    // The first five bytes of the SELCAL field: the four letters and the
    // terminating 0 (zeros after a shorter one).
    const size_t len = std::strlen(settings.myselcal);
    for (size_t i = 0; i < 5; ++i)
        if (!pci_write(static_cast<uint8_t>(i < len ? settings.myselcal[i] : 0))) return;
    if (!commands({0x8E, 0x92, static_cast<uint8_t>(settings.aab ? 0x94 : 0x95),
                   static_cast<uint8_t>(settings.pciscan ? 0x9A : 0x9B)}))
        return;
    const int16_t delays[] = {settings.pcicd, settings.pcitd, settings.pciad, settings.pcipd};
    for (uint8_t i = 0; i < 4; ++i)
        if (delays[i] != 0 && !value_after(static_cast<uint8_t>(0xA0 + i), delays[i])) return;
    if (!commands({static_cast<uint8_t>(settings.pcidly ? 0xC8 : 0xC7), 0x98, 0x80})) return;
    value_after(0xAE, settings.amt_d);
}

void pci_init() {
    if (!pci.tx_q) {
        pci.tx_q = charq_new(2000);
        pci.rx_q = charq_new(3000);
        pci.echo_q = charq_new(2000);
    }
    // The status line shows "XXX/XXX/XXX" in the link fields from the
    // console's start-up until the link state is first drawn.
    ctl_kbd_focus();
    if (settings.amtport < 0) return;
    log_putc('\n');

    io_ports& io = ioport_get();
    const bool first = !pci.ports_open;
    if (first) {
        if (!io.open(port_base, port_count))
            absent("No access to the I/O ports 0x260-0x264: " + io.why() + "\r\n");
        pci.ports_open = 1;
    }
    io.out(port_reset, 0);
    clock_sleep_ms(reset_wait_ms);
    if (io.in(port_data_in) != card_found) {
        if (first) absent("");
        // Channel Reset: the station keeps running; another reset may find it.
        ctl_show("\r\nPCI-3000 Not Found\r\n");
        return;
    }
    pci.gate = give_up_gate{};
    pci_setup();
    lnk.link_changed = 1;
}

void pci_shutdown() {
    // Written at once, not queued: the program ends right after, and text
    // held back while receiving must not keep the card from its stop.
    if (pci.tx_q) pci_write(0x85);
}

void pci_suspend() {
    if (pci.tx_q) pci_write(0x86);
}

void pci_resume() {
    if (pci.tx_q) pci_write(0x80);
}

int16_t pci_getc() {
    return ctl_take_received(pci.rx_q);
}

int16_t pci_get_echo() {
    return ctl_take_echo(pci.echo_q);
}

void pci_poll() {
    if (settings.amtport < 0 || !pci.tx_q) return;
    pci_receive();
    pci_transmit();
}

const ctl_driver pci3000_driver = {
    .name = "PCI-3000",
    .init = pci_init,
    .shutdown = pci_shutdown,
    .putc = pci_putc,
    .abort = pci_abort,
    .getc = pci_getc,
    .get_echo = pci_get_echo,
    .poll = pci_poll,
    .suspend = pci_suspend,
    .resume = pci_resume,
    .local_key = nullptr,
    .wait_fd = nullptr,
    .reset = pci_reset,
    .no_local_session = true,
};
