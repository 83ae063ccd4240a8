// The PCI-3000 driver: a controller card plugged into the computer, reached
// through the I/O ports 0x260 (read a byte), 0x261 (write a byte), 0x262
// (status: bit 0 a byte waits, bit 1 the card cannot take one) and 0x264
// (reset). No serial port.
//
// One byte stream each way. To the card, bytes below 0x80 are text for the
// air and bytes from 0x80 up are card commands; from the card, bytes below
// 0x80 are received text and bytes from 0x80 up are status reports.
//
//   program                                   card
//   0 to 0x264, 3 s                  ------>  reset
//                                    <------  0xDF (no 0xDF: no card)
//   C5, A8 "\r\nDE CALL SELCAL " 00,  ------>  set-up; AAB, scan, delays,
//   A4 SELCAL 00, 8E 92 94 9B ...
//   ... C7 98 80 AE ERRTHRH                   standby
//   C4, once a clock second          ------>  room request
//                                    <------  C4 ROOM (255: all sent)
//   text while ROOM > 246 (9 bytes) ----->  to the air
//                                    <------  81 (call: phasing), D6 (linked),
//                                             DC/DB (sending/receiving), ...
//                                    <------  received text
//   C6 (drop), 80 (standby), A6 SELCAL 00 81 (ARQ call), 82 8A (FEC),
//   84 (listen), 8A (ask for the turn), 8B (end), 8C (letters)
//
// Quirks: the card's alphabet carries "*" as 0x07, "%" as "!" and "@" as "&"
// both ways, and its who-are-you is "$"; the card sends the answerback
// itself. Room reports and numbers in the set-up are numbers, never
// translated. While the card phases a call (0x81) the traffic reports D1-D4
// change nothing; after 0xDD the next standby report 0x80 is ignored once.
//
// The card gives no descriptor to wait on, so the driver tells the main loop
// when to poll it next: within 10 ms after each room request, for at most ten
// polls, so the report is read at once and the text waiting for it goes on;
// within 100 ms while a link or transmission is up or text waits; a card in
// standby with nothing to send asks nothing and is polled at the main loop's
// own pace (once a clock second, for its room request).
// Every wait for the card is bounded (controller/give_up.h).
#pragma once
#include "controller/charq.h"
#include "controller/ctl.h"
#include "controller/give_up.h"
#include "controller/line_filter.h"
#include "controller/lowercase.h"

#include <cstdint>

struct pci3000_state {
    // Queues, created by the first ctl_init.
    charq* tx_q = nullptr;   // text and card commands for the card, in order
    charq* rx_q = nullptr;   // received text for ctl_getc
    charq* echo_q = nullptr; // the text as written to the card, for ctl_get_echo

    int16_t room = 0;              // the card's last room report
    int64_t last_room_request = 0; // time of the last room request
    int16_t room_wait = 0;         // polls left that look soon for the room report
    int16_t counter = 0;           // characters queued since the last ready
    int16_t esc_flag = 0;          // an ESC came: everything but "A" is dropped
    int16_t selcal_pos = 999;      // 0-3 while a call's SELCAL is written
    int16_t value_follows = 0;     // the next byte is the room
    int16_t listen = 0;            // listening to other stations' ARQ
    int16_t keep_phase = 0;        // the next standby report is ignored
    int16_t end_requested = 0;     // 0x04 queued: standby once FEC has ended
    int16_t last_status = 0, last_mode = 0, last_sending = 0; // last reported triple
    int16_t lf_run = 0; // line feeds in a row handed to ctl_putc
    line_filter rx_filter;
    lc_send lc_tx;
    lc_recv lc_rx;
    give_up_gate gate;
    int16_t write_failed = 0; // a write to the card gave up during the set-up
    int16_t ports_open = 0;   // the ports were granted once
};
extern pci3000_state pci;

// The driver record that hfmbx-pci3000 installs.
extern const ctl_driver pci3000_driver;

// Entry points.
void pci_init();
void pci_shutdown();
void pci_suspend();
void pci_resume();
void pci_putc(int16_t ch);
void pci_abort(int16_t flag);
int16_t pci_getc();
int16_t pci_get_echo();
void pci_poll();
// Back to the start-up state, queues kept and emptied (tests).
void pci_reset();

// Inner workings, shared by the files of the driver.
bool pci_write(uint8_t b);       // a character (translated) or a card command
bool pci_write_value(uint8_t b); // a number, as it is
void pci_setup();                // the set-up commands after the reset
void pci_standby();              // drop what is pending, card command 0x80
void pci_receive();              // the receive step: one byte at most
void pci_transmit();             // the transmit step
