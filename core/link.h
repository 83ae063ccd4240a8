// The link state: what the controller driver last reported of the radio
// link. The driver owns it and raises link_changed; every other layer only
// reads it (the status line, the logs, the session).
#pragma once
#include <cstdint>

// Link modes and statuses as the status line shows them.
enum link_mode_code : int16_t { LM_ARQ = 0, LM_FEC = 1, LM_TTY = 2, LM_CW = 3 };
enum link_status_code : int16_t {
    LS_ERR = 0,
    LS_RQR,
    LS_TFC,
    LS_IDL,
    LS_OVR,
    LS_PHA,
    LS_SBY,
    LS_ESC
};

struct link_state {
    int16_t link_mode = LM_FEC;
    int16_t link_status = LS_SBY;
    int16_t sending = 0;
    int16_t link_changed = 0;
    int16_t tx_ready = 1;
    // A network link: the call the caller proved with its password before
    // the link came up. Empty on a radio link, where no call is proved.
    char net_call[8] = "";
};
extern link_state lnk;

// Back to the start-up link state (tests).
void link_reset();
