// Logging a caller in and ending its session: the automatic login from a
// registered call sign, the LOGIN command with the call confirmation and
// registration, the login report, logout, and close_mbo, which puts
// everything back for the next caller.
#pragma once
#include "core/fields.h"

#include <cstdint>

// A line before login that may carry a registered call sign (AUTOLOG).
void auto_login(const char* line);
// LOGIN or the logon word; `has_over`: the line ended the caller's turn.
void login_cmd(const parsed_line& pl, int16_t has_over);
// Asks the caller to confirm an unknown call sign (session state NEW).
void confirm_call(const char* call);
// The caller's answer in state NEW.
void new_answer(const parsed_line& pl, int16_t has_over);
// Completes a login: rights, register stamp, the QRU/QTC report, SYSMSG.
void login_ok();
// LOGOUT, LOGOFF, ZKJ: the end word and the end of the link.
void logout(int16_t has_over);
// Ends the session (flag 1: the link was lost) and arms the delayed
// disconnect.
void close_mbo(int16_t flag);
// Once a second while the delayed disconnect is armed: drops a link that is
// still up 3 seconds after close_mbo.
void disc_timer();
