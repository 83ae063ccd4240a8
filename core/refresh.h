// Screen-refresh flags: whoever changes a value that the console shows
// raises its flag, at any layer; the console redraws the field on the
// program's next pass and the link watch lowers the flags. (link_changed
// lives in the link state.)
#pragma once
#include <cstdint>

struct refresh_state {
    int16_t status_dirty = 1;  // mode word, session code, colon, remote call
    int16_t printer_dirty = 1; // printer field of row 21
    int16_t next_dirty = 0;    // "Next Message" field of row 21
    int16_t traffic_blink = 0; // the link fields blink while set
    int16_t printer_ok = 0;    // the printer is open (set by printer_open)
    int32_t next_number = 0;   // the number the "Next Message" field shows; 0: "none"
};
extern refresh_state redraw;

// Back to the start-up flags (tests).
void refresh_reset();
