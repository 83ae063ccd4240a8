// The PK-232 driver: an AEA PK-232 in host mode on a serial port.
//
// Start-up (ctl_init), on the controller's verbose command line first:
//
//   program                                  PK-232
//   "*"  (autobaud)                 ------>
//   "\rXF OFF\r" "AWLEN 8\r" ...    ------>  echoed, "cmd:" (discarded)
//   11 18 03 "HOST Y\r"             ------>  host mode from here on
//   SOH SOH 'O' "C10" ETB ... "AM"  ------>  SOH 'O' "C1" 00 ETB ... (discarded)
//
// Steady state, once per main-loop pass (ctl_poll), at most one byte each way:
//
//   SOH SOH 'O' "OP" ETB            ------>  once per clock second
//                                   <------  SOH 'O' "OPAC3S" ETB   status
//   SOH SOH ' ' up to 5 bytes ETB   ------>  text for the air
//                                   <------  SOH '/' text ETB       echo as sent
//                                   <------  SOH '0' text ETB       received
//   SOH SOH 'O' "GG" ETB            ------>  after 5 s without an answer
//
// Nothing else goes out while an answer is awaited. Text queued while this
// station receives is held back and goes first once it sends. A block is
// framed only when host_q has room for the whole of it, and text only while
// the controller holds fewer than unechoed_max characters not yet echoed:
// text waits in tx_q and hold_q, never in a queue that could drop it. Inside a block
// a byte after DLE (0x10) is taken literally, and the driver puts a DLE before
// a data byte 0x01, 0x10 or 0x17, as the controller's host mode expects.
// The lowercase convention's shift code is 0x1F in the queues, 0x00 on the wire.
#pragma once
#include "controller/charq.h"
#include "controller/ctl.h"
#include "controller/give_up.h"
#include "controller/line_filter.h"
#include "controller/lowercase.h"

#include <cstdint>

struct pk232_state {
    // Queues, created by the first ctl_init.
    charq* host_q = nullptr; // bytes on their way to the controller
    charq* raw_q = nullptr;  // bytes read from the controller, not yet parsed
    charq* tx_q = nullptr;   // text and in-band codes from ctl_putc
    charq* rx_q = nullptr;   // received text for ctl_getc
    charq* cmd_q = nullptr;  // command codes for command blocks
    charq* echo_q = nullptr; // echoed text for ctl_get_echo
    charq* hold_q = nullptr; // text held back while this station receives

    int16_t reply_seen = 1;
    int64_t last_exchange = 0;
    int64_t last_op_poll = 0;
    int64_t last_arq_report = 0;
    int16_t turn_requested = 0;
    // The end code went to the controller while this station sent on an
    // ARQ link: the link ends once the controller has sent it, and an ARQ
    // report that shows this station receiving or phasing is a new link.
    int16_t end_sent = 0;
    int16_t echo_prev = 0; // the character echoed last, for "+?"
    // Characters handed to the controller in data blocks and not yet
    // echoed: the controller's own buffer is finite, and text beyond what
    // it holds would be lost there. Cleared when the controller reports its
    // buffer sent (idle while this station sends) or emptied (standby, TC).
    int16_t unechoed = 0;
    // Of those, the characters handed before the end code (end_sent) and
    // before the last turn marker (turn_check), not yet echoed.
    int16_t end_echo_left = 0;
    int16_t turn_echo_left = 0;
    // A turn marker went while the last report said this station sends: if
    // the caller has the turn before text after the marker is echoed, the
    // driver asks for it (AG), once.
    int16_t turn_check = 0;
    char call_buf[7] = "ACxxxx";
    int16_t soh_count = 0;
    int16_t esc_flag = 0;
    int16_t lf_count = 0;
    int16_t port_opened = 0; // the port opened once: later failures are a device away
    // Every wait for the controller is bounded. gate.owed: the start-up was
    // cut short (no CTS, the device away, nothing taken); it runs again,
    // whole, once the controller takes bytes.
    give_up_gate gate;

    // Frame parser.
    int16_t frame_type = 0; // 0 awaiting the type byte; then a pk_frame
    int16_t in_frame = 0;   // between SOH and ETB
    int16_t dle = 0;        // the next byte is data
    char frame[129] = "";
    int16_t frame_len = 0;

    line_filter rx_filter; // received text on its way to rx_q

    // Lowercase convention: sending, received text, echo.
    lc_send lc_tx;
    lc_recv lc_rx;
    lc_recv lc_echo;

    // Last reported (link_mode, link_status, sending).
    int16_t last_mode = 0, last_status = 0, last_sending = 0;
};
extern pk232_state pk;

// Frame types of the controller's blocks.
enum pk_frame : int16_t {
    PF_NONE = 0,
    PF_RESPONSE = 1,
    PF_RECEIVED = 2,
    PF_ECHO = 3,
    PF_OTHER = 4,
    PF_UNKNOWN = 5,
    PF_MONITORED = 6 // text heard on a link of other stations
};

// Command codes of cmd_q.
enum pk_cmd : int16_t {
    PC_CALL = 1,
    PC_FEC = 2,
    PC_STANDBY = 5,
    PC_LISTEN = 6,
    PC_CLEAR = 8,
    PC_LETTERS = 9
};

// The driver record that hfmbx-pk232 installs.
extern const ctl_driver pk232_driver;

// Back to the start-up state, queues kept (tests).
void pk_reset();

// Entry points.
void pk_init();
void pk_shutdown();
void pk_suspend();
void pk_resume();
void pk_putc(int16_t ch);
void pk_abort(int16_t flag);
int16_t pk_getc();
int16_t pk_get_echo();
void pk_poll();
void pk_local_key(int16_t key);

// Inner workings, shared by the files of the driver.
void pk_pump();                          // one byte each way at most
bool pk_flush();                         // pump until host_q has gone; false: gave up
void pk_frame_command(const char* text); // a command block into host_q
void pk_queue_command(const char* text); // the same, awaiting an answer
void pk_put_data(int16_t b);             // a block's data byte into host_q, DLE first when due
void pk_drop_host_q();                   // host_q emptied; no answer awaited any more
void pk_frame_byte(int16_t b);           // the frame parser
void pk_show(const char* text);          // a line in the channel window
// While the start-up is owed: runs it once the controller takes bytes
// (CTS and a transmitter), discarding what it says meanwhile.
void pk_setup_when_answering();
