// Logging a caller in and ending its session: the automatic login from a
// registered call sign, the LOGIN command with the call confirmation and
// registration, the login report, logout, and close_mbo, which puts
// everything back for the next caller.
//
//   caller                              mailbox
//   links in ARQ              ------>
//                             <------   "ORBE 2.09 Standby " 0x0F (who-are-you)
//   answerback "... W1XYZ+?"  ------>   W1XYZ registered: login_ok
//                             <------   "W1XYZ de K9ABC QTC 2 " ["- SYSMSG - "] "GA+?"
//   LOGOUT+?                  ------>
//                             <------   "W1XYZ de K9ABC SK" LF 0x04 (end of link)
//
// Without a usable answerback the caller gets ".Please Login+?" and sends
// LOGIN CALL; an unknown call is asked "Please Confirm Your Call 'CALL' -
// Yes/No+?" (session state NEW) and registered on YES (AUTOREGISTER 1).
// Command level (OPN) is reached only through login_ok.
#pragma once
#include "session/mbo_input.h"

#include <cstdint>

// A call this link may log in as: any on a radio link; on a network link
// only the call the caller proved with its password (lnk.net_call).
bool network_call_ok(const char* call);
// A line before login that may carry a registered call sign (AUTOLOG).
void auto_login(const char* cmd);
// LOGIN or the logon word (session states SBY and OPN).
void login_cmd(mbo_input& in);
// Asks the caller to confirm an unknown call sign (session state NEW).
void confirm_call(const char* call);
// The caller's login and rights end; who is on the link stays known (a
// new call to confirm, this station's own pass to the caller).
void end_login();
// The caller's answer in state NEW.
void new_answer(mbo_input& in);
// Completes a login: rights, register stamp, the QRU/QTC report, SYSMSG.
// A barred user's session is closed without a word.
void login_ok();
// A session interrupted (the operator's Esc or mailbox switch, an unanswered
// who-are-you) goes back to command level when the caller logged in, and
// to the login otherwise.
void back_to_command_level();
// LOGOUT, LOGOFF, ZKJ: the end word and the end of the link.
void logout_cmd(mbo_input& in);
// A line ending in the end word: the session ends without a reply.
void end_word_cmd(mbo_input& in);
// Ends the session (flag 1: the link was lost); with the link still up,
// arms the delayed disconnect, until which no line of the station is taken.
void close_mbo(int16_t flag);
// The link's identity goes: remote_call back to "****", no login, no
// rights. Every end of a link and every new link calls it, so that nothing
// of one station is taken for the next.
void clear_link_identity();
// Once a second while the delayed disconnect is armed: drops a link that is
// still up 3 seconds after close_mbo.
void disc_timer();
