// The PK-232 driver's serial side: the pump and the flush, command blocks,
// start-up into host mode, shutdown, suspend and resume.
#include "controller/pk232/pk232.h"

#include "controller/sio_flush.h"
#include "core/settings.h"
#include "core/state.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/serial.h"
#include "platform/terminal.h"

#include <cstdio>
#include <cstring>
#include <string>

pk232_state pk;

namespace {
constexpr int flush_settle_ms = 100;
// Text typed while the other station holds the turn waits in the driver
// however long the turn lasts: the text queues hold an hour of air time.
constexpr int16_t text_queue = 30000;

void press_any_key() {
    term_render();
    kbd_read();
}
} // namespace

void pk_reset() {
    pk232_state fresh;
    fresh.host_q = pk.host_q;
    fresh.raw_q = pk.raw_q;
    fresh.tx_q = pk.tx_q;
    fresh.rx_q = pk.rx_q;
    fresh.cmd_q = pk.cmd_q;
    fresh.echo_q = pk.echo_q;
    fresh.hold_q = pk.hold_q;
    pk = fresh;
    for (charq* q : {pk.host_q, pk.raw_q, pk.tx_q, pk.rx_q, pk.cmd_q, pk.echo_q, pk.hold_q})
        if (q) charq_clear(q);
}

void pk_show(const char* text) {
    ctl_show(text);
}

void pk_pump() {
    serial_port& port = serial_get();
    uint16_t st = port.status();
    if (st & SIO_RX_READY) {
        uint8_t b = port.read();
        charq_put(b == 0 ? LC_SHIFT_PK232 : static_cast<int16_t>(static_cast<int8_t>(b)), pk.raw_q);
        core.pass_busy = 1;
    }
    if (!charq_peek(pk.host_q) || !(st & SIO_CTS)) return; // no CTS: nothing is due before it
    if (!(st & SIO_TX_READY)) {
        wait_poll_within(GIVE_UP_STEP_MS); // the port's buffer is full: look again soon
        return;
    }
    int16_t c = charq_get(pk.host_q);
    port.write(c == LC_SHIFT_PK232 ? 0 : static_cast<uint8_t>(c));
    core.pass_busy = 1;
}

// A byte each 10 ms until host_q has gone, then 100 ms more. Gives up by the
// rule of controller/give_up.h (2 s in which no byte left; at once while the
// start-up is owed) and empties host_q.
bool pk_flush() {
    const bool ok = gate_wait(pk.gate, [] {
        if (!charq_peek(pk.host_q)) return wait_step::done;
        const int16_t before = charq_waiting(pk.host_q);
        pk_pump();
        if (charq_waiting(pk.host_q) == before) return wait_step::stalled;
        clock_sleep_ms(GIVE_UP_STEP_MS);
        return wait_step::moved;
    });
    if (!ok) {
        pk_drop_host_q();
        return false;
    }
    clock_sleep_ms(flush_settle_ms);
    return true;
}

// A command cut from host_q never reached the controller, or reaches it cut,
// and is never answered: no answer is awaited any more.
void pk_drop_host_q() {
    charq_clear(pk.host_q);
    pk.reply_seen = 1;
}

void pk_put_data(int16_t b) {
    const int16_t u = b & 0xFF;
    if (u == 0x01 || u == 0x10 || u == 0x17) charq_put(0x10, pk.host_q);
    charq_put(b, pk.host_q);
}

void pk_frame_command(const char* text) {
    charq_puts("\x01\x01\x4F", pk.host_q);
    for (const char* p = text; *p; ++p) pk_put_data(*p);
    charq_put(0x17, pk.host_q);
}

void pk_queue_command(const char* text) {
    pk.reply_seen = 0;
    pk_frame_command(text);
    core.pass_busy = 1; // the pump sends it from the next pass on
}

namespace {

bool command_and_flush(const char* text) {
    pk_frame_command(text);
    return pk_flush();
}

// From the autobaud byte to standby in host mode; false at the first flush
// that gave up, the rest skipped.
bool setup_controller() {
    clock_sleep_ms(1000);
    serial_get().write('*'); // the controller sets its speed from this byte
    clock_sleep_ms(1000);

    if (settings.adelay[0]) {
        settings.adelay[1] = '\r';
        settings.adelay[2] = 0;
        charq_puts("\rADELAY ", pk.host_q);
        charq_puts(settings.adelay, pk.host_q);
    }
    static const char* const verbose[] = {"\rXF OFF\r",    "AWLEN 8\r",     "PARITY 0\r",
                                          "8BITCONV ON\r", "MFILTER $7E\r", "\x11\x18\x03HOST Y\r"};
    for (const char* v : verbose) {
        charq_puts(v, pk.host_q);
        if (!pk_flush()) return false;
    }
    const char* const host[] = {"C10",
                                "ECN",
                                "FLN",
                                "AA0",
                                "AT0",
                                "WO0",
                                "XN0",
                                "XF0",
                                "ST0",
                                "SO0",
                                "EAY",
                                "HPN",
                                settings.pk232rev == 1 ? "RXY" : "RXN",
                                settings.pk232rev == 1 ? "TXY" : "TXN",
                                "WRY"};
    for (const char* h : host)
        if (!command_and_flush(h)) return false;
    char buf[64];
    std::snprintf(buf, sizeof buf, "AUDE %s %s", settings.mycall, settings.myselcal);
    if (!command_and_flush(buf)) return false;
    std::snprintf(buf, sizeof buf, "MG%s", settings.myselcal);
    if (!command_and_flush(buf)) return false;
    return command_and_flush("AM");
}

// The set-up, then a clean start for the block reader. A set-up cut short
// says so once and is run again by ctl_poll when the controller takes bytes.
void setup_and_start() {
    const bool was_owed = pk.gate.owed;
    if (setup_controller())
        pk.gate.owed = 0;
    else if (!was_owed)
        pk_show("\r\nThe PK-232 does not answer: it is set up once it does\r\n");

    // The answers to the set-up are never parsed.
    sio_drain();
    charq_clear(pk.raw_q);
    // Nothing read before counts: no block half read, no answer awaited.
    pk.in_frame = pk.dle = 0;
    pk.frame_type = PF_NONE;
    pk.frame_len = 0;
    pk.frame[0] = 0;
    pk.reply_seen = 1;
}

} // namespace

void pk_init() {
    if (!pk.host_q) {
        pk.host_q = charq_new(1000);
        pk.raw_q = charq_new(1000);
        pk.tx_q = charq_new(text_queue);
        pk.rx_q = charq_new(1000);
        pk.cmd_q = charq_new(100);
        pk.echo_q = charq_new(1000);
        pk.hold_q = charq_new(text_queue);
    }
    if (settings.amtport < 0) return;

    serial_port& port = serial_get();
    std::string dev = serial_device_name(settings.amtdev, settings.amtport);
    if (!port.open(dev)) {
        std::string why = "Cannot open " + dev + ": " + port.why() + "\r\n";
        // Channel Reset while the device is away (a USB adapter pulled): the
        // port reopens it when it is back, polling goes on meanwhile, and
        // the set-up runs then.
        if (pk.port_opened) {
            pk_show(why.c_str());
            pk.gate.owed = 1;
            return;
        }
        ctl_missing((why + "SIODRV Not Found\r\n").c_str());
    }
    pk.port_opened = 1;
    port.set_line(serial_line_setting(settings.amtrate)); // functions 9 (4) and 6 (0): nothing here

    if (!(port.status() & SIO_CTS)) {
        pk_show("\r\nWARNING:\r\nNo CTS received from the Amtor Channel PK-232\r\nPress any key to "
                "continue...\r\n");
        press_any_key();
    }
    pk.gate.owed = 0; // a fresh start waits the full time and says again when cut short
    setup_and_start();
}

void pk_setup_when_answering() {
    sio_drain(); // nothing the controller says before its set-up counts
    const uint16_t st = serial_get().status();
    sio_show_events(); // a device back is told before its set-up
    if (!(st & SIO_CTS) || !(st & SIO_TX_READY)) return;
    pk_show("\r\nThe PK-232 answers: setting it up\r\n");
    setup_and_start();
}

void pk_shutdown() {
    if (settings.amtport < 0 || !pk.host_q) return;
    if (command_and_flush("PA") && command_and_flush("HON")) clock_sleep_ms(1000);
}

void pk_suspend() {
    if (settings.amtport < 0 || !pk.host_q) return;
    clock_sleep_ms(200);
    command_and_flush("PA");
}

void pk_resume() {
    if (settings.amtport < 0 || !pk.host_q) return;
    charq_put(PC_STANDBY, pk.cmd_q);
}

const ctl_driver pk232_driver = {
    .name = "PK-232",
    .init = pk_init,
    .shutdown = pk_shutdown,
    .putc = pk_putc,
    .abort = pk_abort,
    .getc = pk_getc,
    .get_echo = pk_get_echo,
    .poll = pk_poll,
    .suspend = pk_suspend,
    .resume = pk_resume,
    .local_key = pk_local_key,
    .wait_fd = [] { return serial_get().wait_fd(); },
    .reset = pk_reset,
};
