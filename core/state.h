// The state of the main loop that every layer of the program reads: the
// clock, the console and session codes the status line shows, the remote
// station, and the forwarding flags that the driver and the channel
// streams follow. State that one subsystem alone keeps lives with it.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

enum session_code : int16_t {
    SS_SBY = 0,
    SS_OPN,
    SS_INP,
    SS_OUT,
    SS_TSF,
    SS_NEW,
    SS_SBJ,
    SS_FWD,
    SS_CFM,
    SS_HDR,
    SS_CFM2
};

enum console_code : int16_t { CM_MSGMGR = 1, CM_CHANNEL = 2, CM_LOCAL = 4 };

struct core_state {
    int64_t now = 0;              // seconds since 1970, GMT
    std::string program_path;     // the program's own file, for restarts
    int16_t desqview_version = 0; // never present here
    int16_t quit_requested = 0;
    int16_t console_mode = CM_CHANNEL;
    int16_t session_state = SS_SBY;
    int16_t mbo_on = 1;
    int16_t monitoring = 0;
    char remote_call[50] = "****";
    char remote_selcal[38] = "";
    int16_t logged_in = 0;
    // remote_call names the station on this link: it logged in, or it is the
    // call this station dialled or the operator entered.
    int16_t call_known = 0;
    int16_t fwd_active = 0;
    int16_t fwd_call = 0;
    int16_t greet_state = 0; // link greeting pending: received text is dropped
    int16_t pass_busy = 0;   // something moved this pass: no idle wait
};

extern core_state core;

// Back to the start-up state (tests).
void core_reset();
