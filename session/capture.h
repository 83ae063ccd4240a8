// Capturing a message into rfile: the first line (subject, or the route of
// a traffic message) followed by this station's R: line, then the text
// until it ends, then filing. A caller's text ends at the end word alone in
// column 1 or at any line with "+?" (that line is not stored); a forwarding
// partner's only at the end word. The partner's R: lines are rewritten on
// the way in (rline_fix). Also the answer to the accept question of a
// traffic message.
#pragma once
#include "session/mbo_input.h"

// The first line of a message (session states SBJ and HDR).
void first_line(mbo_input& in);
// A line of message text (session state INP).
void text_line(mbo_input& in);
// A partner's R: line made readable here: "=" becomes "#", and the "/" of
// "/:" (or the first "/" from the 13th character on) becomes "@". A line
// that is not an R: line ends the block (xfr.rline_check cleared).
void rline_fix(char* line);
// The answer to "Accept (Yes, No, Cancel)+?" (the traffic CFM state).
void traffic_answer(mbo_input& in);
// YES accepts, NO leaves it (READ), CANCEL cancels the message cur_msg.
void accept_traffic(const char* cmd);
