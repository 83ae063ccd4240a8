// The commands of a logged-in caller as one table of rows (the word, the
// field count, the condition, the handler) in the order they are tested,
// and the one dispatcher that checks every row alike. A row whose word
// matches but whose field count or condition does not falls through to the
// next rows. The replies to a line nobody recognised are here too.
#pragma once
#include "session/mbo_input.h"

#include <cstdint>
#include <span>

enum cmd_match : int16_t {
    MATCH_WORD,         // f0 is one of `words`
    MATCH_LOGIN,        // f0 is "LOGIN" or the personality's logon word
    MATCH_LAST_END,     // the last field is the personality's end word
    MATCH_TRAFFIC_WORD, // f0 is the personality's traffic word
    MATCH_S_PREFIX,     // f0 begins with "S"
};

enum cmd_need : int16_t { NEED_NOTHING, NEED_PRIVILEGED };

struct cmd_row {
    cmd_match match;
    const char* words;  // MATCH_WORD: the words f0 may be, separated by blanks
    int16_t min_fields; // 0: no lower bound
    int16_t max_fields; // 0: no upper bound
    cmd_need need;
    mbo_handler run;
};

// Runs the first row of `table` that matches the line; false when none does.
bool run_command(std::span<const cmd_row> table, mbo_input& in);

// The commands open before and after login (session states SBY and OPN),
// tested before the state's handler. True when one ran.
bool run_open_command(mbo_input& in);
// A line at command level (session state OPN).
void opn_line(mbo_input& in);

// The answer to a line nobody recognised: nothing before the caller hands
// over; the protocol error to a machine that did not understand us either;
// otherwise "??" and the prompt.
void default_answer(mbo_input& in);
