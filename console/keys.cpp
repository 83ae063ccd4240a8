// Routing of the operator's keys. For now only the local session takes keys:
// they stand for the remote station's text.
#include "console/keys.h"

#include "controller/ctl.h"
#include "core/state.h"
#include "platform/keyboard.h"

#include <cstdint>

void kbd_dispatch() {
    uint16_t key = kbd_read();
    auto ch = static_cast<int16_t>(key & 0xFF);
    if (ch == '\r') ch = '\n';
    if (ch == 0) return; // an extended key without a use here
    if (core.console_mode == CM_LOCAL) ctl_local_key(ch);
}
