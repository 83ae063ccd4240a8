// The send dialogue: the send command (SP, SB, ST with the addressee and AT,
// BID or MID pairs), its confirmation, and the hand-over to filing.
//
//   caller                        mailbox
//   SP N1XYZ+?        ------>
//                     <------     "Confirm...\n   SP N1XYZ      \nYes/No+?"   (CFM)
//   YES+?             ------>
//                     <------     "Msg Nr 17 Send Subj/Msg+?"                 (SBJ)
//   subject, text, NNNN ---->     (capture.h)
//                     <------     "Nr 17 Filed GA+?"
//
// An expert gets "SP N1XYZ Send Subj/Msg+?" at once, without the question.
#pragma once
#include "core/fields.h"
#include "session/mbo_input.h"

#include <cstdint>

// 1 when the send command is well formed: at most 6 fields, f0 S with P, B
// or T, f2 empty, AT or BID.
int16_t send_check(const parsed_line& pl);
// A well-formed command is confirmed (or opened at once for an expert);
// any other gets "Format Error - ".
void send_command(const parsed_line& pl);
// The command row: a first field beginning with S and at least 2 fields.
void send_cmd(mbo_input& in);
// The answer to the confirmation question (the send CFM state).
void send_confirm(mbo_input& in);
