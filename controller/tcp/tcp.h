// The network driver of hfmbx-tcp: its "controller" is a TCP listener, and
// one network connection is the one ARQ link.
//
//   caller                                  driver
//   connects                  ------>       (at most 5 a minute from one address)
//                             <------       "Call: "
//   W1XYZ CR LF               ------>
//                             <------       "Password: "
//   the password CR LF        ------>       checked against NETUSERS (argon2id)
//                                           wrong: "Login incorrect", again;
//                                           the third, or 60 s without an
//                                           answer: "Login incorrect", closed
//   --- proved: the link is up (ARQ, IDL), its call lnk.net_call ---
//                             <------       the mailbox's text, LF as CR LF
//   a line CR LF (or LF, CR NUL) ---->      received text: the caller holds the
//                                           turn while it types, its "+?" (or the
//                                           mailbox's turn marker 0x03) gives it
//                                           to the mailbox, whose "+?" ends it
//   hangs up                  ------>       the link is lost
//
// A second connection while one is open gets "Busy" and is closed. Telnet
// negotiation (0xFF and what follows), NUL, other control bytes and bytes
// above 0x7E are dropped on the way in. The who-are-you (0x0F) is answered
// by the driver with the proved call, so the session logs the caller in as
// an answerback login does. What only a radio does (SELCAL calls, FEC,
// monitoring, the carrier test) gets a notice in the channel window and
// sends nothing. ESC "A" and the end code 0x04 end the connection.
// Nothing the caller typed during the proof is shown, logged or kept.
#pragma once
#include "controller/ctl.h"
#include "controller/line_filter.h"
#include "controller/tcp/rate.h"

#include <cstdint>

struct charq;

enum tcp_phase : int16_t {
    TP_NONE = 0, // no connection
    TP_CALL,     // "Call: " asked
    TP_PASS,     // "Password: " asked
    TP_LINK,     // proved: the link is up
    TP_CLOSE,    // the last text going out, then closed
    // This station calls a partner (Tab C or D):
    TP_DIAL_CALL, // connecting, waiting for the partner's "Call: "
    TP_DIAL_PASS, // own call sent, waiting for "Password: "
    TP_DIAL_WAIT, // password sent, waiting for the line that starts the link
};

constexpr int64_t TCP_ANSWER_TIME = 60; // seconds for each answer of the proof
constexpr int16_t TCP_TRIES = 3;        // wrong answers before the connection ends
constexpr int64_t TCP_CLOSE_TIME = 5;   // seconds the last text may take to go out

struct tcp_state {
    charq* tx_q = nullptr;   // the mailbox's text from ctl_putc
    charq* rx_q = nullptr;   // received text for ctl_getc, and local-session keys
    charq* echo_q = nullptr; // text as written to the connection, for ctl_get_echo

    bool listening = false;
    int16_t phase = TP_NONE;
    int h = -1; // the connection's handle
    char peer[48] = "";
    int16_t tries = 0;
    int64_t prompt_time = 0; // the last prompt of the proof
    int64_t close_time = 0;  // TP_CLOSE since
    char answer[128] = "";   // the answer being typed during the proof
    int16_t answer_len = 0;
    char call[8] = "";   // the call answered (TP_PASS), then proved
    int16_t cr = 0;      // the last byte received was CR
    int16_t iac = 0;     // telnet negotiation: where in a sequence the input is
    int16_t sub_len = 0; // bytes of the subnegotiation so far

    uint8_t out[600]; // bytes taken for the connection, not yet written
    int16_t out_len = 0;
    int16_t end_due = 0;     // 0x04 reached: close once `out` is written
    int16_t turn_due = 0;    // "+?" written: the turn ends once `out` is written
    int16_t prev_out = 0;    // the last character taken for the connection
    int16_t rx_prev = 0;     // the last character received on the link
    int16_t turn_in_due = 0; // the other side's "+?" came: the turn is this station's next poll
    int16_t esc = 0;         // ESC came: the next character is a command letter
    int16_t rtty_armed = 0;
    int16_t selcal_left = 0; // characters of a 0x01 call still to swallow
    int16_t lf_run = 0;
    int16_t counter = 0; // characters queued since the last ready
    line_filter rx_filter;
    net_rate_table rate;
    // A call to a partner: its call, the password from NETPARTNERS, and the
    // partner's text so far while the proof runs (its prompts, a refusal).
    char dial_call[8] = "";
    char dial_pw[128] = "";
    char heard[64] = "";
    int16_t heard_len = 0;
};
extern tcp_state tcp;

// The driver record that hfmbx-tcp installs.
extern const ctl_driver tcp_driver;

void tcp_init();
void tcp_shutdown();
void tcp_putc(int16_t ch);
void tcp_abort(int16_t flag);
void tcp_poll();
// Back to the start-up state, queues kept and emptied, any connection closed (tests).
void tcp_reset();

// Parts of the poll, in their own files: accepting and the proof
// (tcp_login.cpp), input of a connection.
void tcp_accept();
// The bytes received on the connection, through the telnet filter.
void tcp_input(const uint8_t* buf, int n);
// The proof's time limit.
void tcp_login_timer();
// The connection ends now (`text` written first when not null); a link that was up is lost.
void tcp_drop(const char* text);
// The driver's own text (prompts, "Login incorrect"), written before any
// of the mailbox's and never echoed.
void tcp_own(const char* text);
// The link is up (ARQ, IDL, receiving); `call` is the link's call.
void tcp_link_up(const char* call);
// This station calls the partner core.remote_call (tcp_dial.cpp): at the
// address of the call dialog or of its NETPARTNERS line, proving this
// station's call with the password of that line.
void tcp_dial();
// One byte from a partner this station called, before the link is up.
void tcp_dial_byte(uint8_t b);
// Forgets the partner's password.
void tcp_dial_forget();
