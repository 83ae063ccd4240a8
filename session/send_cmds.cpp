// The send command and its confirmation.
#include "session/send_cmds.h"

#include "channel/a_send.h"
#include "core/refresh.h"
#include "core/settings.h"
#include "core/state.h"
#include "forward/filing.h"
#include "forward/transfer_state.h"
#include "session/mbo_state.h"
#include "session/user_rec.h"

#include <cstdio>
#include <cstring>

namespace {

// Each state change also marks the status line for redraw.
void set_state(int16_t s) {
    core.session_state = s;
    redraw.status_dirty = 1;
}

bool expert() {
    return (mbo.user_flags & UF_EXPERT) != 0;
}

} // namespace

// A send is accepted when it has at most six fields, its second letter is P, B or T, and its third
// field is empty, BID or AT; for example "SP N1XYZ" passes and "SP N1XYZ X" fails.
int16_t send_check(const parsed_line& pl) {
    if (pl.count > 6) return 0;
    const char kind = pl.field[0][1];
    if (kind != 'P' && kind != 'B' && kind != 'T') return 0;
    const char* f2 = pl.field[2];
    if (f2[0] && std::strcmp(f2, "BID") != 0 && std::strcmp(f2, "AT") != 0) return 0;
    return 1;
}

void send_command(const parsed_line& pl) {
    if (!send_check(pl)) {
        a_send(ID_WHEN_DUE, "Format Error - ");
        a_send(ID_NEVER, words.over_word);
        return;
    }
    // The fields are kept in xfr so filing, now or after the confirmation, can use them.
    std::memcpy(xfr.send_fields, pl.field, sizeof xfr.send_fields);
    const auto& f = xfr.send_fields;
    // Expert users skip the confirmation: the fields are echoed up to the first empty one, and
    // filing starts at once.
    if (expert()) {
        char text[PF_MAX_FIELDS * PF_FIELD_SIZE + 20] = "";
        for (int i = 0; i < PF_MAX_FIELDS && f[i][0]; ++i) {
            std::strcat(text, f[i]);
            std::strcat(text, " ");
        }
        std::strcat(text, "Send Subj/Msg+?");
        a_send(ID_NEVER, text);
        start_file_in(mbo.user_call, true);
        return;
    }
    // Others see all eight fields, with empty ones as blanks, and the session waits in SS_CFM2 for
    // send_confirm.
    char text[PF_MAX_FIELDS * PF_FIELD_SIZE + 40];
    std::snprintf(text, sizeof text, "Confirm...\n   %s %s %s %s %s %s %s %s\nYes/No+?", f[0], f[1],
                  f[2], f[3], f[4], f[5], f[6], f[7]);
    a_send(ID_NEVER, text);
    set_state(SS_CFM2);
}

void send_cmd(mbo_input& in) {
    if (std::strlen(in.pl.field[0]) > 2) {
        if (in.has_over) {
            a_send(ID_WHEN_DUE, "?? ");
            a_send(ID_NEVER, words.over_word);
        }
        return;
    }
    turn_lf(in);
    // "?" splits fields, and the radio alphabet has no "#": ".?" stands for ".#".
    if (char* p = std::strstr(in.cmd, ".?")) {
        p[1] = '#';
        // The line is split again so that the fields carry the '#'.
        parse_fields(in.cmd, in.pl, mbo_delims);
    }
    send_command(in.pl);
}

void send_confirm(mbo_input& in) {
    // A blank line without a handover is ignored.
    if (in.pl.count == 0 && !in.has_over) return;
    const char* f0 = in.pl.field[0];
    if (std::strcmp(f0, "NO") == 0) {
        turn_lf(in);
        a_send(ID_WHEN_DUE, "Cancelled ");
        a_send(ID_NEVER, words.over_word);
        set_state(SS_OPN);
    } else if (std::strcmp(f0, "YES") == 0) {
        turn_lf(in);
        start_file_in(mbo.user_call, expert());
    } else {
        // Any other answer asks again, and the session stays waiting for the confirmation.
        a_send(ID_NEVER, "Must be Yes or No+?");
    }
}
