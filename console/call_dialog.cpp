// The call sign and SELCAL dialog.
#include "console/call_dialog.h"

#include "console/window.h"
#include "controller/dial.h"
#include "core/fields.h"
#include "core/refresh.h"
#include "core/selcal.h"
#include "core/state.h"

#include <cstdio>
#include <cstring>

namespace {
constexpr int16_t edit_max = 20; // the edit field
constexpr int16_t typed_max = 14;
constexpr int call_size = 8;   // 7 characters
constexpr int selcal_size = 5; // 4 characters
constexpr const char* delims = "/ +?,'\r\n()";
// A network build takes "CALL HOST:PORT": the field as wide as the pop-up.
constexpr int16_t net_edit_max = 28;

// The second field of a network build's answer, when it names an address.
bool take_address(const char* field) {
    if (!ctl_dial_network || !std::strchr(field, ':')) return false;
    copy_cut(ctl_dial_addr, field, sizeof ctl_dial_addr);
    return true;
}
} // namespace

int16_t call_dialog() {
    window* before = wcurrent();
    wpopup(50, 1, 80, 4);
    const bool opened = wcurrent() != before;
    wputs(wcurrent(), "Enter Call/Selcal:\r\n");
    // The default as it is, however long; the edit writes at most
    // edit_max characters over its start.
    char text[sizeof core.remote_call + sizeof core.remote_selcal + sizeof ctl_dial_addr + 2];
    if (ctl_dial_network && ctl_dial_addr[0])
        std::snprintf(text, sizeof text, "%s %s", core.remote_call, ctl_dial_addr);
    else
        std::snprintf(text, sizeof text, "%s/%s", core.remote_call, core.remote_selcal);
    const int16_t n = wedit(text, ctl_dial_network ? net_edit_max : edit_max);
    if (opened) wclose();
    if (n < 0 || n > (ctl_dial_network ? net_edit_max : typed_max)) return 0;
    upcase(text);
    parsed_line p;
    parse_fields(text, p, delims);
    if (p.count == 0) return 1;
    copy_cut(core.remote_call, p.field[0], call_size);
    ctl_dial_addr[0] = 0;
    if (p.count == 1 || take_address(p.field[1]))
        derive_selcal();
    else
        copy_cut(core.remote_selcal, p.field[1], selcal_size);
    redraw.status_dirty = 1;
    return 1;
}
