// What the escape-command and word-command controller models share (see
// status_unit.h).
#include "status_unit.h"

#include <cstdio>

void status_unit::from_host(uint8_t b) {
    // A silent unit drops every byte, status requests included. A 0x05 is answered at once, even
    // inside an open command, and never reaches host_byte.
    if (silent) return;
    if (b == 0x05) {
        out += static_cast<char>(status_byte());
        return;
    }
    host_byte(b);
}

std::string status_unit::status_shown() const {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%02X", status_byte());
    return std::string("status byte ") + hex;
}

// Returns true when the byte was consumed. DEL is only noted and never enters the buffer.
bool status_unit::buffer_byte(uint8_t b) {
    switch (b) {
    case 0x18:
        air.clear_tx();
        air.note("transmit buffer cleared (0x18)");
        return true;
    case 0x7F: air.note("letters shift (DEL)"); return true;
    default: return false;
    }
}

void status_unit::put_text(char c) {
    // full_noted keeps the note to one; end_tick resets it once the buffer is empty.
    if (!air.put(c) && !full_noted) {
        air.note("transmit buffer full: text dropped");
        full_noted = true;
    }
}

void status_unit::drop_text(char c) {
    // At most 200 dropped characters per tick are kept for the log line; the rest are lost unseen.
    if (dropped.size() < 200) dropped += c;
}

void status_unit::end_tick(const char* why) {
    if (air.tx.empty()) full_noted = false;
    if (!dropped.empty()) {
        air.note(std::string(why) + ": " + visible(dropped));
        dropped.clear();
    }
}
