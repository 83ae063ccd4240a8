// Ending a session: logout, the end-of-session word, close_mbo and the
// delayed disconnect that follows it.
#include "session/login.h"

#include "channel/a_send.h"
#include "channel/channel.h"
#include "channel/kbd_line.h"
#include "controller/ctl.h"
#include "core/fatal.h"
#include "core/fields.h"
#include "core/refresh.h"
#include "core/settings.h"
#include "core/state.h"
#include "core/timers.h"
#include "forward/afwd.h"
#include "forward/filing.h"
#include "forward/fwd_state.h"
#include "forward/fwdq.h"
#include "forward/transfer_state.h"
#include "logs/eventlog.h"
#include "logs/log.h"
#include "platform/dosfile.h"
#include "session/aab.h"
#include "session/mbo_state.h"
#include "session/session_files.h"
#include "store/find.h"

#include <cstdio>

namespace {

constexpr int64_t disc_delay = 2; // seconds the end of a session has to reach the air

// The message being received when the link was lost: a private message from
// a user is filed with a note; anything else is closed unfiled.
void file_on_link_loss() {
    const int32_t n = xfr.rfile_msg;
    mscb* m = find_mscb(FM_MINNUM | FM_CANCELLED, 0xFFFF, n, nullptr, false);
    if (!m || m->number != n) {
        err_log("In close_mbo () null pmscb");
        return;
    }
    if ((m->flags & MS_PRIVATE) && !xfr.afwd_in) {
        std::fputs("\n\nLink lost while receiving this message\n\n", xfr.rfile);
        a_close_rfile();
    }
}

} // namespace

void logout_cmd(mbo_input& in) {
    turn_lf(in);
    a_send(ID_ALWAYS, words.end_word);
    a_send(ID_NEVER, "\n\x04");
}

void end_word_cmd(mbo_input&) {
    close_mbo(0);
}

void close_mbo(int16_t flag) {
    fwd.fwd_dialled = 0;
    list_destroy(routing.fwdq);
    if (xfr.rfile) {
        if (flag == 1) file_on_link_loss();
        if (xfr.rfile) std::fclose(xfr.rfile);
        xfr.rfile = nullptr;
        xfr.rfile_msg = 0;
    }
    close_files();
    if (flag == 1) {
        kbd_putc(0x1B, 0);
        rx_char(0x18);
    }
    core.session_state = SS_SBY;
    redraw.status_dirty = 1;
    if (logs.log_fp) file_commit(logs.log_fp);
    eventlog_close();
    eventlog_open();
    set_active(AF_IDLE, "session closed");
    core.fwd_call = 0;
    aab_reset();
    xfr.afwd_in = 0;
    tmr.prompt_time = core.now;
    xfr.cur_msg = 0;
    core.mbo_on = 1;
    // The end of a session on a live link reaches the air before the link
    // ends; a lost link has nothing left to end.
    mbo.disc_armed = flag == 1 ? 0 : 1;
    mbo.disc_time = core.now;
    clear_link_identity();
}

void clear_link_identity() {
    copy_cut(core.remote_call, "****", sizeof core.remote_call);
    core.remote_selcal[0] = 0;
    core.call_known = 0;
    core.logged_in = 0;
    mbo.privileged = 0;
    mbo.user_flags = 0;
    mbo.user_call[0] = 0;
    mbo.confirming[0] = 0;
    redraw.status_dirty = 1;
}

void disc_timer() {
    if (lnk.link_mode != LM_ARQ) {
        mbo.disc_armed = 0;
        return;
    }
    if (core.now > mbo.disc_time + disc_delay) {
        ctl_puts("\033A");
        mbo.disc_armed = 0;
    }
}
