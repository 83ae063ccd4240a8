// Answers of the message manager into the keyboard window.
#include "manager/mgr_say.h"

#include "console/layout.h"
#include "console/window.h"
#include "platform/terminal.h"

#include <cstdarg>
#include <cstdio>

void mgr_say(const char* text) {
    // Before the screen is set up there is no keyboard window, and the text is dropped.
    if (!con.kbd_wdo) return;
    wselect(con.kbd_wdo);
    wputs(con.kbd_wdo, text);
    term_render();
}

void mgr_sayf(const char* fmt, ...) {
    char buf[256];
    va_list ap;
    va_start(ap, fmt);
    // Formatted text longer than 255 characters is cut by vsnprintf.
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    mgr_say(buf);
}
