// A received line in the three forms the command interpreter and its
// commands read, and the turn line feed the replies begin with.
#pragma once
#include "channel/channel.h"
#include "core/fields.h"

#include <cstdint>

struct mbo_input {
    // The caller's line: control bytes dropped on arrival; trailing blanks
    // and bytes 0x80-0xFF cut before the state handler. Message text is
    // taken from this form.
    char line[RX_LINE_MAX + 1];
    char cmd[200];    // the command copy, upper case: words inside the line are looked for here
    parsed_line pl;   // the command copy split into fields
    int16_t has_over; // the line ended the caller's turn ("+?")
};

// Separators of the fields of a received line.
constexpr const char* mbo_delims = "/ +?,'\r\n()";

// The handler of a command or of a session state.
using mbo_handler = void (*)(mbo_input& in);

// When the line ended the caller's turn: a line feed straight to the
// controller, before the reply.
void turn_lf(const mbo_input& in);
