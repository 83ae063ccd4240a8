// LR and LU (users heard) on the whole screen, RL (the traffic log in the viewer).
#include "console/external.h"
#include "console/layout.h"
#include "console/window.h"
#include "core/fatal.h"
#include "core/settings.h"
#include "logs/log.h"
#include "manager/mgr.h"
#include "platform/keyboard.h"
#include "platform/terminal.h"
#include "session/users.h"

#include <string>

namespace {

// The calls heard within `days`, paged when `paged`.
void heard_list(int16_t days, bool paged) {
    // The whole screen is saved here and restored before returning to the keyboard window.
    screen_save();
    window* w = con.frame_wdo;
    if (w) wselect(w);
    wcolor(WC_WINDOW, 0);
    wclear();
    int lines = 0;
    bool quit = false;
    // Passing 1 starts the list and passing 0 continues it; null ends it.
    const char* l = users_heard_line(1, days);
    if (!l) wputs(w, "\r\n*** None Found\r\n");
    for (; l && !quit; l = users_heard_line(0, days)) {
        wputs(w, l);
        if (paged && ++lines % 23 == 0) {
            wputs(w, "*** Press Q to quit or any key to continue...\r\n");
            term_render();
            // Only the low byte of the key is compared, so Q and q both quit.
            const int k = kbd_read() & 0xFF;
            quit = k == 'Q' || k == 'q';
        }
    }
    // Quitting at a pause skips the final prompt.
    if (!quit) {
        wputs(w, "*** Press any key to return...");
        term_render();
        kbd_read();
    }
    screen_restore();
    if (con.kbd_wdo) wselect(con.kbd_wdo);
    term_render();
}

} // namespace

void mgr_heard() {
    // One day, unpaged.
    heard_list(1, false);
}

void mgr_users() {
    // 180 days, paged.
    heard_list(180, true);
}

void view_log() {
    if (!logs.log_fp) {
        notice("No Log File in Use");
        return;
    }
    // The log is closed while the editor runs on it and reopened afterwards; settings.norton
    // selects the form of the editor command.
    log_close();
    std::string cmd = std::string(settings.norton == 1 ? "E +9999 " : "E ") + settings.alog;
    run_command(cmd.c_str());
    log_open();
}
