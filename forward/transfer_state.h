// The transfer streams: a text file sent line by line to the remote station
// and a stored message being transmitted, both sent by the pumps one line a
// pass; and the message being received, with the capture's flags.
#pragma once
#include <cstdint>
#include <cstdio>

struct transfer_state {
    FILE* send_fp = nullptr;         // text file sent line by line
    FILE* xmit_fp = nullptr;         // stored message being transmitted
    int16_t send_fp_is_operator = 0; // send_fp came from the operator's Send File
    FILE* rfile = nullptr;           // message being received
    int32_t cur_msg = 0;             // number of the message being read, received or transferred
    int16_t hdr_phase = 1;           // R:-line filter of the message pump; 1 armed
    int16_t full_header = 0;         // the message being read is sent with all its R: lines
    int16_t rline_pending = 0;       // the own R: line is still to be written after the first line
    int16_t rline_check = 0;         // a partner's R: lines at the head are still to be rewritten
    int16_t afwd_in = 0;             // the message being received came from a forwarding partner
};
extern transfer_state xfr;

// Back to the start-up state, open streams closed (tests).
void transfer_reset();
