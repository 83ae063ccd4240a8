// Opening, raw writes with give-up and draining of the serial drivers' port.
#include "controller/sio_flush.h"

#include "controller/ctl.h"
#include "core/settings.h"
#include "core/state.h"
#include "platform/serial.h"

#include <string>

namespace {
// Bounds the drain loop, so a device that keeps sending still lets sio_drain end.
constexpr int drain_max = 100000; // a device that never stops talking still ends the drain
} // namespace

void sio_open(sio_link& s) {
    // Only the first call opens the port; nothing in this code clears opened again.
    if (s.opened) return;
    serial_port& port = serial_get();
    std::string dev = serial_device_name(settings.amtdev, settings.amtport);
    if (!port.open(dev)) {
        ctl_missing(
            ("Cannot open " + dev + ": " + port.why() + "\r\nSIODRV Not Found\r\n").c_str());
    }
    s.opened = 1;
}

void sio_drain() {
    serial_port& port = serial_get();
    for (int n = 0; n < drain_max && (port.status() & SIO_RX_READY); ++n) port.read();
}

bool sio_raw_write(sio_link& s, uint8_t b) {
    serial_port& port = serial_get();
    // The step reports stalled while the transmitter cannot take a byte and done once it is
    // written; a false result leaves the byte unwritten.
    bool ok = gate_wait(s.gate, [&] {
        if (!(port.status() & SIO_TX_READY)) return wait_step::stalled;
        port.write(b);
        return wait_step::done;
    });
    // failed is only ever set here; clearing it is left to the driver.
    if (!ok) s.failed = 1;
    return ok;
}

bool sio_raw_line(sio_link& s, const char* text) {
    for (const char* p = text; *p; ++p)
        if (!sio_raw_write(s, static_cast<uint8_t>(*p))) return false;
    return true;
}

void sio_show_events() {
    // The operator sees a line only when the port has an event waiting.
    if (std::string e = serial_get().take_event(); !e.empty()) ctl_show(e.c_str());
}
