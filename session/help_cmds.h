// The caller's help, information and mode commands: the operator alarm T
// and the help file H/HELP (open before and after login), and at command
// level EXPERT, ASCII, I, ERRLOG, ERRCLR, LR, RI, RF (privileged) and V.
// Files go out through the file pump, which ends them with the prompt (or
// "...Please Login+?" before login); a file that is missing gets a short
// answer and the prompt instead.
#pragma once
#include "session/mbo_input.h"

void t_cmd(mbo_input& in);      // T: the operator alarm, inside the alarm hours
void help_cmd(mbo_input& in);   // H, HELP [...]: the HELP file
void expert_cmd(mbo_input& in); // EXPERT [ON|OFF]
void ascii_cmd(mbo_input& in);  // ASCII [x]: kept only to answer
void info_cmd(mbo_input& in);   // I: the INFO file
void errlog_cmd(mbo_input& in); // ERRLOG: the error log
void errclr_cmd(mbo_input& in); // ERRCLR: the error log deleted
void lr_cmd(mbo_input& in);     // LR: users heard in the last 24 hours
void ri_cmd(mbo_input& in);     // RI: the intercept table (privileged)
void rf_cmd(mbo_input& in);     // RF: the forwarding table (privileged)
void v_cmd(mbo_input& in);      // V: the version line

// LR's work: the users heard in the last 24 hours into AMSCBS.VRM for the
// file pump, or "Not Found " and the prompt when there were none.
void users_heard();
// "ORBE 2.09 <notice> \n" (TARN in the message-center personality, the
// build's version).
const char* version_line();
