// The "Next Message" field of the status area.
#include "store/next_number.h"

#include "console/layout.h"
#include "console/window.h"
#include "store/store_state.h"

#include <cstdio>

void show_next_number(int32_t last) {
    store.shown_next = last + 1;
    if (!con.frame_wdo) return; // no screen yet (tools, tests)
    char text[40];
    std::snprintf(text, sizeof text, "Next Message: %06ld", static_cast<long>(last) + 1);
    wselect(con.frame_wdo);
    wcolor(WC_STATUS, 0);
    wgoto(30, 21);
    wputs(con.frame_wdo, text);
    wcolor(WC_WINDOW, 0);
    wselect(con.kbd_wdo);
}
