// The controller's serial port as the escape-command and word-command
// drivers use it: opened once, bytes written raw with a bounded wait for the
// transmitter (the give-up rule of controller/give_up.h), what the port holds
// read and discarded.
//
// Opened once: the first ctl_init opens the device; a later one (Channel
// Reset, resume, the word-command build's ESC A) only sends the set-up again.
// A device that goes away meanwhile is reopened by the port itself.
#pragma once
#include "controller/give_up.h"

#include <cstdint>

struct sio_link {
    give_up_gate gate;
    int16_t opened = 0; // the port was opened once
    int16_t failed = 0; // a write gave up since the driver last cleared this
};

// The presence check. On the first call a device that cannot be opened ends
// the program: a line naming the device and the reason, then "SIODRV Not
// Found\r\nPress any key to continue...\r\n", a key, exit status 0. Later
// calls open nothing and never end the program.
void sio_open(sio_link& s);

// Reads and discards every byte the port holds (a bounded number).
void sio_drain();

// One byte raw: waits until the transmitter can take it, within the gate's
// bounds. False when the wait gave up (the byte is not written).
bool sio_raw_write(sio_link& s, uint8_t b);
// Each byte of `text` raw; stops at the first that gives up (false).
bool sio_raw_line(sio_link& s, const char* text);

// A line for the operator when the device went away or came back.
void sio_show_events();
