// Start-up screen and banner.
#include "console/startup.h"

#include "console/layout.h"
#include "core/build.h"
#include "core/settings.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/terminal.h"

#include <cstdio>

// Starts from no windows, takes the terminal and registers the keyboard's descriptor with
// wait_watch_fd before drawing. term_render pushes the drawn cells out to the terminal.
void console_start() {
    console_reset();
    term_start();
    wait_watch_fd(kbd_get().fd());
    screen_setup();
    wselect(con.chan_wdo);
    wputs(con.chan_wdo, "\r\nInitializing...\r\n");
    term_render();
}

void console_banner() {
    wselect(con.chan_wdo);
    wclear();
    char version[48];
    std::snprintf(version, sizeof version, "%s Version %s\r\n", settings.mars ? "TARN" : "ORBE",
                  build && build->version ? build->version : "");
    wputs(con.chan_wdo, settings.mars ? "\r\nTarnhall\r\n" : "\r\nOrbeline\r\n");
    wputs(con.chan_wdo, version);
    wputs(con.chan_wdo, "Press TAB key...\r\n\n");
    wselect(con.kbd_wdo);
    term_render();
}
