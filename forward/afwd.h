// The autoforward dialogue: this station hands its messages for a
// neighbouring mailbox over on the current ARQ link, and takes the
// partner's in turn. The sender side lives here; the receiver side is the
// mailbox session at command level (session/afwd_receive.h).
#pragma once
#include "core/fields.h"
#include "store/mscb.h"

#include <cstdint>

// Dialogue states (core.fwd_active).
enum afwd_code : int16_t {
    AF_IDLE = 0,  // this station is not the sender
    AF_OFFER = 1, // an offer is out: waiting for CFCF or CRCR
    AF_SEND = 2,  // the message is being sent, or its filing reply awaited
    AF_CNCN = -1, // stopped with CNCN: waiting for the partner's turn-over prompt
};

constexpr int64_t AFWD_WAIT = 90; // seconds the partner may stay silent
constexpr int16_t AFWD_MAX_OFFERS = 5;
constexpr int16_t AFWD_MAX_CNCN = 5; // CNCN time-outs in a row before giving up

// The partner as the user register knows it.
struct afwd_partner {
    char call[8] = "";  // the register's call, or the remote call cut
    uint16_t flags = 0; // its register flags; 0 when not registered
    bool bbs = false;   // a forwarding partner (UF_BBS)
};

// What the dialogue needs of the session above it; installed at start-up
// (and by test fixtures). Unset hooks do nothing.
struct afwd_hooks_rec {
    // Looks remote_call up and keeps its flags as the session's user_flags.
    void (*find_partner)(afwd_partner& p) = nullptr;
    // The partner becomes a logged-in user at command level (its flags,
    // its last login stamped, session state OPN).
    void (*receive_mode)() = nullptr;
    // The session's open files closed, nothing marked.
    void (*close_files)() = nullptr;
    // The pass takes the link: the login on it ends, with its rights.
    void (*pass_starts)() = nullptr;
    // Every change of the dialogue state, with what caused it.
    void (*state_changed)(int16_t from, int16_t to, const char* why) = nullptr;
};

struct afwd_state {
    int64_t afwd_time = 0;        // last dialogue event; the time-outs count from it
    int32_t afwd_last = 0;        // number of the message offered last
    int16_t afwd_offers = 0;      // offers of that message in a row
    int16_t afwd_cncn = 0;        // CNCN time-outs in a row
    int16_t afwd_done = 0;        // messages filed or refused by the partner in this pass
    char afwd_line_buf[128] = ""; // the AFAF line last sent
    parsed_line offer{};          // its fields
    parsed_line afwd_reply{};     // the fields of the last received line
    afwd_hooks_rec hooks;
};
extern afwd_state afw;

// Back to the start-up state, hooks removed (tests).
void afwd_reset();

// The one place where the dialogue state (core.fwd_active) changes; the
// state_changed hook hears of every change with its cause.
void set_active(int16_t to, const char* why);

// remote_call was identified on this link (a login, the call this station
// dialled or the operator entered): only then may a pass run for it.
bool afwd_partner_known();
// A received line while the dialogue runs, or null for one step without a
// line (from the main loop while fwd_active is set, or fwd_request is set
// and this station sends): time-outs and a requested start. Sets
// core.pass_busy when it did work.
void afwd_line(const char* line);
// The partner's "RFRF": this station's pass, ended with "QRU SK" when empty.
void afwd_start();
// Offers the message under offer (skipping any cancelled or without its
// file meanwhile); false when the queue is used up.
bool afwd_offer();
// The AFAF line of m with the type word, in afw.afwd_line_buf and afw.offer.
void afwd_header(const mscb& m, const char* type);
// The partner's answer to an offer (already split by afwd_ncnc).
void confirm_hdr(const char* line);
// Waits for the filing reply of the message sent.
void afwd_filed(const char* line);
// Splits the line into afw.afwd_reply; a lone "NCNC" makes this station the
// receiver. True when it did.
bool afwd_ncnc(const char* line);
// Stops the current offer or message with CNCN.
void afwd_abort();
// Ends the dialogue and the link: "Too Many Retrys".
void afwd_give_up();
// This station becomes the receiver.
void afwd_answer();
