// The link greeting and the sign-on.
#include "session/greeting.h"

#include "channel/a_send.h"
#include "channel/channel.h"
#include "channel/kbd_line.h"
#include "controller/ctl.h"
#include "core/build.h"
#include "core/settings.h"
#include "core/state.h"
#include "core/timers.h"
#include "forward/fwd_state.h"
#include "session/login.h"
#include "session/mbo_state.h"

#include <cstdio>

namespace {
const char* version() {
    // Falls back to "2.09" when there is no build or it carries no version.
    return build && build->version ? build->version : "2.09";
}
const char* personality() {
    return settings.mars ? "TARN" : "ORBE";
}
} // namespace

void link_greeting() {
    // Nothing happens while the mailbox is off. Otherwise the dial flag is cleared, 0x18 is fed to
    // receive, the controller is aborted and every activity timer restarts at now.
    if (!core.mbo_on) return;
    fwd.fwd_dialled = 0;
    rx_char(0x18);
    ctl_abort(0);
    tmr.ident_time = tmr.prompt_time = chn.activity_time = core.now;
    tmr.ident_due = 0;
    // A new caller starts with no rights and no call of its own.
    clear_link_identity();
    if (!settings.autolog) {
        login_prompt(1);
        return;
    }
    ctl_putc(0x0A);
    char text[40];
    // For example "ORBE 2.09 Standby " and 0x0F, or "TARN 2.09 Wait " and 0x0F, within 40 bytes.
    std::snprintf(text, sizeof text, "%s %s %s \x0f", personality(), version(),
                  settings.mars ? "Wait" : "Standby");
    a_send(ID_ALWAYS, text);
}

// The order is: the optional version line, the operator's sign-on if it is non-empty, then the
// login request.
void login_prompt(int16_t flag) {
    kbd_putc(0x0A, 0);
    if (flag == 1) {
        char text[20];
        std::snprintf(text, sizeof text, "%s %s\n", personality(), version());
        a_send(ID_ALWAYS, text);
    }
    if (settings.signon[0]) a_send(ID_NEVER, settings.signon);
    a_send(ID_NEVER, ".Please Login+?");
}
