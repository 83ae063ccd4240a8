// The session fixture.
#include "tests/support/session.h"

#include "channel/channel.h"
#include "controller/ctl.h"
#include "core/settings.h"
#include "core/state.h"
#include "platform/dosfile.h"
#include "session/aab.h"
#include "session/afwd_receive.h"
#include "session/mbo_line.h"
#include "session/users.h"
#include "store/msdir.h"

#include <cstring>

void session_test::start(bool mars, const std::string& config) {
    // The configuration file name depends on mars. `config` is appended after the fixed MYCALL and
    // SIGNON lines, with the same CRLF line ends, so a case can add its own keys.
    dir.write(mars ? "TARN.CNF" : "ORBE.CNF", "MYCALL=K9ABC\r\nSIGNON=Welcome\r\n" + config);
    // ASSERT_TRUE inside a void helper returns only from start(), not from the test, so the
    // remaining setup is skipped when loading fails.
    ASSERT_TRUE(load_config());
    recording_controller::install();
    std::strcpy(settings.alog, "NONE");
    core.console_mode = CM_CHANNEL;
    dos_mkdir("MESSAGES");
    open_mcf();
    user_open();
    chn.mbo_line = mbo_line;
    afwd_session_install();
    ctl_hooks.aab_start = aab_start;
    lnk.link_mode = LM_ARQ;
    lnk.link_status = LS_IDL;
}

void session_test::restart(bool mars, const std::string& config) {
    TearDown();
    // These are the files start(), registration and the message directory leave behind; removing
    // them lets the next start() begin with an empty register and directory.
    for (const char* f : {"ORBE.CNF", "TARN.CNF", "USERS.VRD", "USRSCR.S$", "MESSAGES\\MSDIR.VRD"})
        dos_remove(f);
    station_test::SetUp();
    start(mars, config);
}

std::string session_test::sent(bool raw) {
    std::string s;
    // 0x03 is the turn marker; it is kept only when raw is asked for.
    for (char c : recording_controller::sent)
        if (raw || c != 0x03) s += c;
    recording_controller::sent.clear();
    return s;
}

std::string session_test::answer(const char* line) {
    // Earlier output is drained first, so the returned string holds only the answer to this line.
    sent();
    mbo_line(line);
    return sent();
}

void session_test::add_user(const char* call, uint16_t flags) {
    char c[16], out[8];
    // strncpy does not terminate a call that fills all 15 bytes, so the last byte is set by hand;
    // longer calls are cut to 15 characters.
    std::strncpy(c, call, sizeof c - 1);
    c[sizeof c - 1] = 0;
    user_register(c, out);
    ASSERT_TRUE(find_user(c, out)) << call;
    // The flags are patched onto users.user_rec after the lookup and then written back with
    // user_write().
    users.user_rec.flags = flags;
    user_write();
}

void session_test::log_in(const char* call) {
    char c[16], out[8];
    std::strncpy(c, call, sizeof c - 1);
    c[sizeof c - 1] = 0;
    // An unknown call is registered with no flags first, so the LOGIN below finds it.
    if (!find_user(c, out)) add_user(call);
    std::string line = std::string("LOGIN ") + call + "+?";
    mbo_line(line.c_str());
    ASSERT_EQ(core.logged_in, 1);
    // The login report is drained so the caller's next sent() starts empty.
    sent();
}
