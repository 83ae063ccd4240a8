// The mailbox's own texts for the remote station: one call takes the sending
// turn, identifies the station when asked or when due, and sends the text
// through the transmit line editor.
#pragma once
#include <cstdint>
#include <string>

// Identification kinds.
enum ident_kind : int16_t { ID_NEVER = 0, ID_WHEN_DUE = 1, ID_ALWAYS = 2 };

void a_send(int16_t ident, const char* text);

// The identification line: "REMOTE de MYCALL" once the remote station is
// known to the session (logged in or forwarding), "de MYCALL" before; then
// "/MYSUFFIX" when there is a suffix, and one blank. No line end.
std::string ident_line();
