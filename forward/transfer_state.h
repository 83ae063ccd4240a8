// The transfer streams: a text file sent line by line to the remote station
// and a stored message being transmitted, both sent by the pumps one line a
// pass; and the message being received, with the capture's flags and what
// filing it needs.
#pragma once
#include "core/fields.h"

#include <cstdint>
#include <cstdio>

constexpr int XFER_MAX = 10;       // messages one transfer list holds
constexpr int OWN_RLINE_MAX = 200; // "R:" date, MYROUTE (49), QTH (81), number, line ends

struct transfer_state {
    FILE* send_fp = nullptr;         // text file sent line by line
    FILE* xmit_fp = nullptr;         // stored message being transmitted
    int16_t send_fp_is_operator = 0; // send_fp came from the operator's Send File
    FILE* rfile = nullptr;           // message being received
    int32_t rfile_msg = 0;           // its number, recorded when rfile opened; filed under it
    int32_t cur_msg = 0;             // number of the message being read, received or transferred
    int16_t hdr_phase = 1;           // R:-line filter of the message pump; 1 armed
    int16_t full_header = 0;         // the message being read is sent with all its R: lines
    int16_t rline_pending = 0;       // the own R: line is still to be written after the first line
    int16_t rline_check = 0;         // a partner's R: lines at the head are still to be rewritten
    int16_t afwd_in = 0;             // the message being received came from a forwarding partner
    char own_rline[OWN_RLINE_MAX] = ""; // this station's R: line for the message being received
    char afwd_bid[16] = "";             // the sender's BID/MID ("-" made "_"); empty: none
    // The fields of the send command being confirmed (f0 the command word,
    // f1 the addressee, then keyword and value pairs); absent fields empty.
    char send_fields[PF_MAX_FIELDS][PF_FIELD_SIZE] = {};
    char held_rline[128] = ""; // the last R: line held back by the short-header filter
    // The caller the message being transmitted is read by (a traffic
    // message read by anyone but its sender ends with the accept question).
    char reader[8] = "";
    int32_t xfer_list[XFER_MAX + 1] = {}; // the transfer list, ended by 0
    int16_t xfer_index = 0;               // its entry being sent
    // A line longer than a piece goes out in pieces: the piece read last
    // had no line end, and what the header filter did with the line's first.
    int16_t mid_line = 0;
    int16_t line_fate = 0;
};
extern transfer_state xfr;

// Back to the start-up state, open streams closed (tests).
void transfer_reset();
