// Channel output: the turn, the identification and the text.
#include "channel/a_send.h"

#include "channel/channel.h"
#include "channel/kbd_line.h"
#include "core/settings.h"
#include "core/state.h"
#include "core/timers.h"

#include <cstdio>
#include <cstring>

std::string ident_line() {
    // The line is built in 80 bytes, so snprintf cuts a long call pair to 79 characters before the
    // suffix is added.
    char line[80];
    // Any one of the three flags is enough; with only fwd_call set, W1XYZ and K9ABC give "W1XYZ de
    // K9ABC".
    if (core.logged_in || core.fwd_active || core.fwd_call)
        std::snprintf(line, sizeof line, "%s de %s", core.remote_call, settings.mycall);
    else
        std::snprintf(line, sizeof line, "de %s", settings.mycall);
    std::string s = line;
    if (settings.mysuffix[0]) s += std::string("/") + settings.mysuffix;
    s += ' ';
    // The suffix can push the line past the buffer's bound: a 78-character line plus "/P " is 81
    // long and is cut back to 79.
    return s.size() < 80 ? s : s.substr(0, 79);
}

void a_send(int16_t ident, const char* text) {
    if (!text) text = "";
    // A text that carries the over "+?" is a prompt, so CAN goes through rx_char first; that
    // discards the controller's queued input and the partial received line, leaving the reply to
    // be read fresh.
    if (std::strstr(text, "+?")) rx_char(0x18);
    kbd_putc(0x03, 0);
    if (ident == ID_ALWAYS || (ident == ID_WHEN_DUE && tmr.ident_due)) {
        // Clearing the flag means a second ID_WHEN_DUE send skips the identification, while
        // ID_NEVER leaves the flag for later.
        tmr.ident_due = 0;
        kbd_puts(ident_line().c_str());
    }
    kbd_puts(text);
}
