// Reading and cancelling: R and RH (one message), RN and RM (the caller's
// new messages), CANCEL.
#include "channel/a_send.h"
#include "channel/kbd_line.h"
#include "core/fields.h"
#include "core/refresh.h"
#include "core/settings.h"
#include "core/state.h"
#include "forward/transfer.h"
#include "forward/transfer_state.h"
#include "logs/eventlog.h"
#include "platform/dosfile.h"
#include "session/mbo_state.h"
#include "session/msg_cmds.h"
#include "store/listing.h"
#include "store/msgfile.h"
#include "store/search.h"
#include "store/status.h"

#include <cstring>

namespace {

void refuse(const char* text) {
    a_send(ID_WHEN_DUE, text);
    a_send(ID_NEVER, words.over_word);
}

// Message n exactly (not the next one when n is gone), cancelled or not
// as `options` say.
mscb* lookup(mscb_search& s, uint16_t options, uint16_t mask, int32_t n) {
    mscb* m = search_start(s, static_cast<uint16_t>(FM_MINNUM | options), mask, n, nullptr, false);
    return m && m->number == n ? m : nullptr;
}

} // namespace

void r_cmd(mbo_input& in) {
    const int32_t n = caller_number(in.pl.field[1]);
    if (n <= 0) return;
    if (in.pl.field[0][1] == 'H') xfr.full_header = 1;
    msg_cmd_start(in);
    mscb_search s;
    mscb* m = lookup(s, 0, 0x0FFF, n);
    if (!m || !may_see(*m, mbo.user_call, mbo.privileged)) {
        refuse("Not Found ");
        return;
    }
    // The file first: a message that cannot be sent is not marked delivered.
    char name[32];
    msg_file_name(name, sizeof name, n);
    FILE* fp = dos_fopen(name, "rb");
    if (!fp) {
        refuse("Not Found ");
        return;
    }
    if ((m->flags & MS_PENDING) && std::strcmp(m->to, mbo.user_call) == 0 &&
        !(m->flags & MS_TRAFFIC)) {
        forwarded(m);
        log_event(EV_READ, m->number, core.remote_call);
        core.session_state = SS_OUT;
    }
    redraw.status_dirty = 1;
    xfr.xmit_fp = fp;
    xfr.hdr_phase = 1;
    xfr.mid_line = 0;
    xfr.cur_msg = n;
    copy_cut(xfr.reader, mbo.user_call, sizeof xfr.reader);
    kbd_puts(msg_header(*m));
}

void rn_cmd(mbo_input& in) {
    msg_cmd_start(in);
    int32_t list[XFER_MAX + 1];
    int found = 0;
    mscb_search s;
    for (mscb* m = search_start(s, FM_TO, 0x0517, 1, mbo.user_call, false); m && found < XFER_MAX;
         m = search_next(s)) {
        char name[32];
        msg_file_name(name, sizeof name, m->number);
        if (dos_exists(name)) list[found++] = m->number; // a record without its text is passed over
    }
    list[found] = 0;
    if (!found) {
        refuse("Not Found ");
        return;
    }
    copy_cut(xfr.reader, mbo.user_call, sizeof xfr.reader);
    a_transfer(list);
}

void cancel_cmd(mbo_input& in) {
    msg_cmd_start(in);
    const int32_t n = caller_number(in.pl.field[1]);
    if (n < 1) {
        refuse("Not Allowed ");
        return;
    }
    mscb_search s;
    mscb* m = lookup(s, 0, 0xFFFF, n);
    if (!m) {
        refuse("Not Found ");
        return;
    }
    // Only the sender; the privileged flag gives no right here.
    if (std::strcmp(m->from, mbo.user_call) != 0) {
        refuse("Not Allowed ");
        return;
    }
    cancel(m);
    log_event(EV_CANCELLED, m->number, core.remote_call);
    refuse("Msg Cancelled ");
}
