// The session's files and keyboard mode.
#include "session/session_files.h"

#include "channel/a_send.h"
#include "core/fatal.h"
#include "core/refresh.h"
#include "core/settings.h"
#include "core/state.h"
#include "forward/transfer_state.h"
#include "platform/dosfile.h"

#include <cstdio>

namespace {
// The caller's pointer is always set to null, so closing an already closed file does nothing.
void close_one(FILE*& fp) {
    if (fp) std::fclose(fp);
    fp = nullptr;
}
} // namespace

// rfile is closed without filing and its message number is cleared. hdr_phase goes back to 1.
void close_files() {
    close_one(xfr.rfile);
    xfr.rfile_msg = 0;
    close_one(xfr.send_fp);
    xfr.send_fp_is_operator = 0;
    close_one(xfr.xmit_fp);
    xfr.hdr_phase = 1;
}

// Any earlier send_fp is closed first, and "w+b" leaves AMSCBS.VRM empty.
void open_temp_file() {
    close_one(xfr.send_fp);
    xfr.send_fp_is_operator = 0;
    xfr.send_fp = dos_fopen("AMSCBS.VRM", "w+b");
    if (!xfr.send_fp) err_log("Unable to open AMSCBS.VRM in open_temp_file");
}

// The scratch file is closed before it is removed.
void scratch_failed() {
    close_one(xfr.send_fp);
    xfr.send_fp_is_operator = 0;
    dos_remove("AMSCBS.VRM");
    a_send(ID_WHEN_DUE, "Disk Error - ");
    a_send(ID_NEVER, words.over_word);
}

// Files are closed before the mailbox is switched off and .KSR+? is sent.
void ksr_mode() {
    close_files();
    core.mbo_on = 0;
    redraw.status_dirty = 1;
    a_send(ID_NEVER, ".KSR+?");
}
