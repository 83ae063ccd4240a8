// The receiving side of the autoforward dialogue, at command level: the
// partner's offers (AFAF) answered and captured, its hand-over (RFRF), and
// what the sending side needs of the session (its hooks).
#pragma once
#include "session/mbo_input.h"

// "AFAF type to at from bid": accepted with "CFCF ... <number>" and the
// text captured, or refused with "CRCR+?" when a forwarding partner offers
// a BID this station has.
void afaf_cmd(mbo_input& in);
// "RFRF": this station's sending pass.
void rfrf_cmd(mbo_input& in);
// Installs the dialogue's session hooks and its received-line handler.
void afwd_session_install();
