// The commands with which a logged-in caller finds, reads and withdraws
// messages: the lists (written to AMSCBS.VRM for the file pump), R and RH
// (one message), RN and RM (the caller's new messages, ten at a time) and
// CANCEL. A caller sees only what may_see allows (privileged callers
// everything) and cancels only messages it sent.
#pragma once
#include "session/mbo_input.h"

#include <cstdint>

// A number typed by the caller: leading blanks and a sign allowed, text
// that is no number 0; beyond the 32-bit range the nearest limit (so
// "4294967297" is never 1).
int32_t caller_number(const char* text);

// The start of every list, read and cancel command: the turn marker, and
// the turn line feed when the caller handed over.
void msg_cmd_start(const mbo_input& in);

void l_cmd(mbo_input& in);       // L [from]
void lto_cmd(mbo_input& in);     // LTO, LM [call]
void lfm_cmd(mbo_input& in);     // LFM [call]
void lb_cmd(mbo_input& in);      // LB [from]
void lh_cmd(mbo_input& in);      // LH [from]
void lt_cmd(mbo_input& in);      // LT
void traffic_cmd(mbo_input& in); // NTS or ATS
void lp_cmd(mbo_input& in);      // LP (privileged)
void r_cmd(mbo_input& in);       // R n, RH n
void rn_cmd(mbo_input& in);      // RN, RM
void cancel_cmd(mbo_input& in);  // CANCEL n
