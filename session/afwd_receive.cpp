// The receiving side of the autoforward dialogue and the session hooks of
// the sending side.
#include "session/afwd_receive.h"

#include "channel/a_send.h"
#include "channel/channel.h"
#include "core/call_address.h"
#include "core/settings.h"
#include "core/state.h"
#include "forward/afwd.h"
#include "forward/filing.h"
#include "forward/transfer_state.h"
#include "session/login.h"
#include "session/mbo_state.h"
#include "session/session_files.h"
#include "session/user_rec.h"
#include "session/users.h"
#include "store/find.h"
#include "store/msdir.h"

#include <cstdio>
#include <cstring>

namespace {

uint16_t offer_type(const char* type_word) {
    switch (type_word[0] ? type_word[1] : 0) {
    case 'A':
    case 'B': return MS_BULLETIN;
    case 'T': return MS_TRAFFIC;
    default: return MS_PRIVATE;
    }
}

void find_partner(afwd_partner& p) {
    char call[50], out[8];
    copy_cut(call, core.remote_call, sizeof call);
    const bool known = find_user(call, out);
    p.flags = known ? users.user_rec.flags : 0;
    p.bbs = (p.flags & UF_BBS) != 0;
    copy_cut(p.call, known ? out : call, sizeof p.call);
    mbo.user_flags = p.flags;
}

// The partner is a user at command level from now on.
void receive_mode() {
    // Command level only for a station identified on this link.
    if (!afwd_partner_known()) {
        core.logged_in = 0;
        core.session_state = SS_SBY;
        return;
    }
    afwd_partner p;
    find_partner(p);
    copy_cut(mbo.user_call, p.call, sizeof mbo.user_call);
    mbo.privileged = 0;
    user_stamp(core.remote_call);
    core.logged_in = 1;
    core.session_state = SS_OPN;
}

// The login on the link ends with a pass of this station, whether the
// caller asked for it (RFRF) or the operator did: its end gives the partner
// command level again (receive_mode); a CNCN or the operator's Esc or
// mailbox switch leaves it at the login, which it must pass again.
void pass_starts() {
    end_login();
    core.session_state = SS_SBY;
}

} // namespace

void afaf_cmd(mbo_input& in) {
    parsed_line& pl = in.pl;
    const bool partner = (mbo.user_flags & UF_BBS) != 0;
    if (partner && pl.count != 6) return;
    const uint16_t type = offer_type(pl.field[1]);
    char bid[16];
    copy_cut(bid, pl.count > 5 ? pl.field[5] : "", sizeof bid);
    // A partner's BIDs are checked; so is any BID a user gives, as the send
    // command checks it.
    if ((partner || bid[0]) && bid_used(bid)) {
        a_send(ID_NEVER, "CRCR+?");
        return;
    }
    const int32_t n = get_message_number();
    if (n <= 0) { // the number range is used up: the sender stops the offer
        a_send(ID_WHEN_DUE, "Not Allowed ");
        a_send(ID_NEVER, words.over_word);
        return;
    }
    char reply[256];
    std::snprintf(reply, sizeof reply, "CFCF %s %s %s %s %s %u\n", pl.field[1], pl.field[2],
                  pl.field[3], pl.field[4], pl.count > 5 ? pl.field[5] : "",
                  static_cast<unsigned>(n & 0xFFFF));
    a_send(ID_NEVER, reply);
    replace_char(pl.field[3], '=', '#');
    replace_char(pl.field[3], '-', '_');
    replace_char(bid, '-', '_');
    char to[PF_FIELD_SIZE];
    if (type == MS_PRIVATE)
        address_form(to, pl.field[2]);
    else
        copy_cut(to, pl.field[2], sizeof to);
    // Only a partner relays other stations' messages: a user sends its own.
    const char* from = partner ? pl.field[4] : mbo.user_call;
    static mscb m;
    init_mscb(m, static_cast<uint16_t>(MS_AMTOR | type), n, to, pl.field[3], from, "");
    copy_cut(xfr.afwd_bid, bid, sizeof xfr.afwd_bid);
    xfr.rline_check = 1;
    xfr.afwd_in = 1;
    start_afwdfile_in(&m);
}

void rfrf_cmd(mbo_input& in) {
    turn_lf(in);
    afwd_start();
}

void afwd_session_install() {
    afw.hooks.find_partner = find_partner;
    afw.hooks.receive_mode = receive_mode;
    afw.hooks.close_files = close_files;
    afw.hooks.pass_starts = pass_starts;
    chn.afwd_line = afwd_line;
}
