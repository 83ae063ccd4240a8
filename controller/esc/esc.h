// The escape-command driver: a controller on a serial port that takes the
// mailbox's in-band command language as it is. Control bytes travel in the
// text stream; an ESC opens a command that the controller reads up to and
// including the next "A" or "a", and the driver writes those bytes raw.
//
//   program                                  controller
//   ESC "I" SELCAL "L0N0T90A"      ------>  SELCAL, parameters, standby
//     (ERRTHRH n: "L0N0D" n "F" AMT-F "T90A"; ERRTHRH 0 also turns
//      LOWERCASE off)
//   0x05, once a clock second      ------>
//                                  <------  status byte: bit 7 set, bits 0-2
//                                           link status, bit 3 sending,
//                                           bits 4-5 mode
//   text, 0x01 SELCAL, 0x02, 0x04, ------>  the controller acts on them
//   0x06, 0x18 (one byte a poll)
//   0x03, 0x7F                     ------>  raw, at once
//                                  <------  received text, "$" who-are-you
//   0x03 "\r\nDE CALL SELCAL +?"   ------>  the answerback (AAB 1)
//   ESC (shutdown, suspend)        ------>  command left open: no calls taken
//
// Quirks: a status byte with status bits 6 (standby) or 7 (a command open)
// says nothing of mode and direction: it is taken as 0x96 or 0x97 (FEC,
// receiving). The figure-S code "'" arrives as 0x07. A SELCAL with an "A"
// ends the set-up command early; the rest of it then goes as text. With
// LOWERCASE 1 lower case and the signs the air lacks travel behind the
// null code 0x00 (controller/lowercase.h).
#pragma once
#include "controller/ctl.h"
#include "controller/lowercase.h"
#include "controller/serial_text.h"

#include <cstdint>

struct esc_state {
    stx_state t;
    int16_t pass_through = 0; // an ESC came: bytes go raw up to an "A"
    int16_t last_sending = 0;
    lc_send lc_tx;
    lc_recv lc_rx;
};
extern esc_state esc;

// The driver record that hfmbx-esc installs.
extern const ctl_driver esc_driver;

void esc_init();
void esc_putc(int16_t ch);
void esc_abort(int16_t flag);
void esc_poll();
// Back to the start-up state, queues kept and emptied (tests).
void esc_reset();
// A status byte as the driver takes it: status bits 6 and 7 as 0x96 and 0x97.
uint8_t esc_status_of(uint8_t b);
