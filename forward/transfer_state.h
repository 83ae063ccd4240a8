// The transfer streams: a text file sent line by line to the remote station
// and a stored message being transmitted, both sent by the pumps one line a
// pass.
#pragma once
#include <cstdint>
#include <cstdio>

struct transfer_state {
    FILE* send_fp = nullptr;         // text file sent line by line
    FILE* xmit_fp = nullptr;         // stored message being transmitted
    int16_t send_fp_is_operator = 0; // send_fp came from the operator's Send File
};
extern transfer_state xfr;

// Back to the start-up state, open streams closed (tests).
void transfer_reset();
