// The operator's dialog for the remote station's call sign and SELCAL.
#pragma once
#include <cstdint>

// A pop-up asks for "CALL/SELCAL" with the current pair as the default.
// Returns 0 when cancelled (Esc, or more than 14 characters typed), 1
// otherwise: a call alone sets remote_call and derives remote_selcal, a call
// and a SELCAL set both; an empty answer changes nothing.
int16_t call_dialog();
