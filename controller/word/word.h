// The word-command driver: a controller on a serial port steered by command
// lines, an ESC and a command word ("\033ARQ ", "\033FEC\r\n",
// "\033LISTEN\r\n", "\033SEL XXXX\r\n") or a parameter line ("TIM 90\r\n").
// The driver turns the in-band command language into these lines and writes
// them raw; text goes through the queues.
//
//   program                                  controller
//   "\033ECHO 0\r\n" "SEL " SELCAL   ------>  command mode, parameters
//   "\r\nTIM 90\r\n" "LIN 0\r\n" "WRU 0\r\n" "NEW 0\r\n" "LCA 1\r\n"
//   "LFA 0\r\n" "THR 4\r\n" "STA\r\n"
//                                    <------  status byte
//   0x05, once a clock second        ------>
//                                    <------  status byte: bit 7 set, bits 0-2
//                                             link status, bit 3 sending,
//                                             bits 4-6 the state (below)
//   0x01 WXYZ: "\033ARQ WXYZ\r\nSTA\r\n" -->  call WXYZ
//   0x02: "\033FEC\r\n" (FEC), 0x03 (ARQ) ->  transmit / break in
//   0x03: 0x02                       ------>  the turn
//   0x06: "\033LISTEN\r\n"           ------>  listen
//   ESC "R" 0x02: "\033RTTY\r\n" 0x02 ---->  RTTY (the carrier test)
//   ESC "A": the whole set-up again  ------>  standby
//   text (one byte a poll), 0x0F as 0x17 ->
//                                    <------  received text, 0x17 who-are-you,
//                                             0x1A a character the air mangled
//   0x02 "\r\nDE CALL SELCAL +?"     ------>  the answerback (AAB 1)
//   "\033SEL XXXX\r\n" (shutdown,    ------>  a SELCAL nobody dials
//    suspend)
//
// Status bits 4-6: 0 a command line open (ESC), 1 and 7 standby, 2 and 5 ARQ
// (5 listening), 3 FEC, 4 RTTY, 6 CW. Status bits 6 and 7 both mean standby.
// The controller does lower case itself (LCA): no lowercase convention here,
// and the echo is shown as sent.
#pragma once
#include "controller/ctl.h"
#include "controller/serial_text.h"

#include <cstdint>

struct word_state {
    stx_state t;
    int16_t esc_flag = 0;    // an ESC came: the next character is a command letter
    int16_t rtty_armed = 0;  // ESC "R": the next 0x02 starts RTTY
    int16_t selcal_pos = -1; // 0-3 while the SELCAL of a call is collected
    char selcal[5] = "";
};
extern word_state word;

// The driver record that hfmbx-word installs.
extern const ctl_driver word_driver;

void word_init();
void word_putc(int16_t ch);
void word_abort(int16_t flag);
void word_poll();
// Back to the start-up state, queues kept and emptied (tests).
void word_reset();
// A status byte into the link state; a byte equal to the last changes
// nothing (false).
bool word_status_byte(uint8_t b);
