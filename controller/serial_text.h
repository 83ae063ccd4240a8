// What the escape-command and word-command drivers share. Both controllers
// sit on a serial port, take text and control bytes in one stream, report
// their link state in single status bytes (bit 7 set) that the driver asks
// for with 0x05 once a clock second, and leave the answerback to the driver:
//
//   program                          controller
//   0x05, once a clock second  ----->
//                              <-----  status byte 0x80 | ...
//   text, one byte a poll      ----->  (held back while this station receives)
//                              <-----  received text, who-are-you
//   "\003\nDE CALL SELCAL +?"  ----->  the answerback, once the link is idle
//                                      after the remote's who-are-you (AAB 1)
//
// Text queued while this station receives moves to hold_q and goes first once
// it sends. tx_ready drops after more than 100 characters since the last
// ready and comes back once tx_q is empty and the link is idle. What each
// controller's bytes mean (status bits, who-are-you, lower case, commands) is
// the driver's own, through stx_ops.
#pragma once
#include "controller/line_filter.h"
#include "controller/sio_flush.h"

#include <cstdint>

struct charq;

struct stx_state {
    // Queues, created by the first ctl_init.
    charq* tx_q = nullptr;   // text from ctl_putc
    charq* rx_q = nullptr;   // received text for ctl_getc, and the local-session keys
    charq* echo_q = nullptr; // characters as written to the port, for ctl_get_echo
    charq* hold_q = nullptr; // text moved out of tx_q while this station receives

    sio_link port;
    int16_t lf_run = 0;  // line feeds in a row handed to ctl_putc
    int16_t counter = 0; // characters queued since the last ready
    int16_t aab_due = 0; // the remote asked who-are-you: answer at the next idle poll
    char aab_text[64] = "";
    int64_t last_request = 0; // time of the last status request
    int16_t last_status = 0;  // the last status byte taken
    line_filter rx_filter;
};

// What differs between the two drivers in the steps they share.
struct stx_ops {
    void (*putc)(int16_t ch);      // the driver's ctl_putc, which takes the answerback
    bool (*rx_byte)(uint8_t b);    // one byte read from the controller; false: a status
                                   // byte that changed nothing
    int16_t (*take_pending)();     // a character held behind a shift code; 0: none
    uint8_t (*encode)(int16_t ch); // a character taken from the queues, as it is written
    void (*setup)();               // the start-up after the port is open
};

// The queues on the first call; later calls keep them.
void stx_create(stx_state& t);
// Back to the start-up state, queues kept and emptied (tests).
void stx_reset(stx_state& t);
// The answerback "\003\nDE %s %s +?" with the call sign and the SELCAL.
void stx_build_answerback(stx_state& t);

// The text step of ctl_putc: 0x0F starts the answerback wait; more than two
// line feeds in a row are dropped; a line feed goes as CR LF; the counter
// clears tx_ready after 100; in the local session the character is echoed.
void stx_queue_text(stx_state& t, int16_t ch);
// ctl_abort: queues emptied, the controller told to drop what it holds
// (0x18), "...\r\n" queued with flag 1.
void stx_abort(stx_state& t, int16_t flag);
// ctl_poll after the AMTPORT test: status request, answerback, reading,
// ready, holding back, and one character to the controller.
void stx_poll(stx_state& t, const stx_ops& ops);

// A received character through the line filter into rx_q; control
// characters other than CR and LF are dropped.
void stx_received(stx_state& t, int16_t c);
// ctl_getc, and ctl_local_key: the link keys (0x82 also calls `abort` with
// flag 0) or, upper-cased, received text.
int16_t stx_getc(stx_state& t);
void stx_local_key(stx_state& t, int16_t key, void (*abort)(int16_t flag));
