// The command table of a logged-in caller, its dispatcher and the answers
// to lines nobody recognised.
#include "session/commands.h"

#include "channel/a_send.h"
#include "controller/ctl.h"
#include "core/settings.h"
#include "core/state.h"
#include "forward/transfer_state.h"
#include "session/afwd_receive.h"
#include "session/help_cmds.h"
#include "session/login.h"
#include "session/mbo_state.h"
#include "session/msg_cmds.h"
#include "session/send_cmds.h"

#include <cstring>

namespace {

// `word` is one of the blank-separated words of `list`.
bool word_in(const char* word, const char* list) {
    // Walks the list one word at a time, skipping runs of blanks, and compares lengths before
    // characters, so "L" never matches "LTO". For "LM" in "LTO LM", "LTO" fails on length (3
    // against 2) and "LM" matches. An empty word never matches, because a word must be longer than
    // zero yet equal in length.
    const size_t len = std::strlen(word);
    for (const char* p = list; *p;) {
        while (*p == ' ') ++p;
        const char* end = p;
        while (*end && *end != ' ') ++end;
        if (end > p && static_cast<size_t>(end - p) == len && std::strncmp(p, word, len) == 0)
            return true;
        p = end;
    }
    return false;
}

// Every kind but MATCH_S_PREFIX first requires at least one field. MATCH_S_PREFIX looks only at
// the first character, so any first field starting with S matches it.
bool matches(const cmd_row& r, const parsed_line& pl) {
    const char* f0 = pl.field[0];
    switch (r.match) {
    case MATCH_WORD: return pl.count > 0 && word_in(f0, r.words);
    case MATCH_LOGIN:
        return pl.count > 0 &&
               (std::strcmp(f0, "LOGIN") == 0 || std::strcmp(f0, words.logon_word) == 0);
    case MATCH_LAST_END:
        // Only the last field is compared, so a line whose final word is the end word matches
        // whatever its first word is.
        return pl.count > 0 && std::strcmp(pl.field[pl.count - 1], words.end_word) == 0;
    case MATCH_TRAFFIC_WORD: return pl.count > 0 && std::strcmp(f0, words.traffic_word) == 0;
    case MATCH_S_PREFIX: return f0[0] == 'S';
    }
    return false;
}

// A bound of 0 means that side is open. "R RH" (2,2) takes exactly two fields, and the S row (2,0)
// takes two or more.
bool fields_ok(const cmd_row& r, int16_t count) {
    return (r.min_fields == 0 || count >= r.min_fields) &&
           (r.max_fields == 0 || count <= r.max_fields);
}

// A privileged row runs only while mbo.privileged is set for the session; otherwise its line falls
// through to later rows.
bool need_ok(cmd_need need) {
    return need == NEED_NOTHING || (need == NEED_PRIVILEGED && mbo.privileged);
}

// Before and after login.
constexpr cmd_row open_commands[] = {
    {MATCH_LOGIN, "", 0, 0, NEED_NOTHING, login_cmd},
    {MATCH_WORD, "T", 1, 1, NEED_NOTHING, t_cmd},
    {MATCH_WORD, "H HELP", 0, 0, NEED_NOTHING, help_cmd},
};

// Command level, in the order the rows are tested.
constexpr cmd_row opn_commands[] = {
    {MATCH_LAST_END, "", 0, 0, NEED_NOTHING, end_word_cmd},
    {MATCH_WORD, "LOGOUT LOGOFF ZKJ", 0, 0, NEED_NOTHING, logout_cmd},
    {MATCH_WORD, "EXPERT", 1, 2, NEED_NOTHING, expert_cmd},
    {MATCH_WORD, "ASCII", 1, 2, NEED_NOTHING, ascii_cmd},
    {MATCH_WORD, "I", 1, 1, NEED_NOTHING, info_cmd},
    {MATCH_WORD, "ERRLOG", 1, 1, NEED_NOTHING, errlog_cmd},
    {MATCH_WORD, "ERRCLR", 1, 1, NEED_NOTHING, errclr_cmd},
    {MATCH_WORD, "L", 0, 0, NEED_NOTHING, l_cmd},
    {MATCH_WORD, "LTO LM", 0, 0, NEED_NOTHING, lto_cmd},
    {MATCH_WORD, "LFM", 0, 0, NEED_NOTHING, lfm_cmd},
    {MATCH_WORD, "LB", 0, 0, NEED_NOTHING, lb_cmd},
    {MATCH_WORD, "LH", 0, 0, NEED_NOTHING, lh_cmd},
    {MATCH_WORD, "LT", 0, 0, NEED_NOTHING, lt_cmd},
    {MATCH_TRAFFIC_WORD, "", 0, 0, NEED_NOTHING, traffic_cmd},
    {MATCH_WORD, "LP", 0, 0, NEED_PRIVILEGED, lp_cmd},
    {MATCH_WORD, "LR", 0, 0, NEED_NOTHING, lr_cmd},
    {MATCH_WORD, "R RH", 2, 2, NEED_NOTHING, r_cmd},
    {MATCH_WORD, "RN RM", 1, 1, NEED_NOTHING, rn_cmd},
    {MATCH_WORD, "RI", 1, 1, NEED_PRIVILEGED, ri_cmd},
    {MATCH_WORD, "RF", 1, 1, NEED_PRIVILEGED, rf_cmd},
    {MATCH_WORD, "CANCEL", 2, 2, NEED_NOTHING, cancel_cmd},
    {MATCH_S_PREFIX, "", 2, 0, NEED_NOTHING, send_cmd},
    {MATCH_WORD, "AFAF", 5, 0, NEED_NOTHING, afaf_cmd},
    {MATCH_WORD, "RFRF", 1, 1, NEED_NOTHING, rfrf_cmd},
    {MATCH_WORD, "V", 1, 1, NEED_NOTHING, v_cmd},
};

bool other_machine_lost(const mbo_input& in) {
    return std::strcmp(in.pl.field[0], "ERR") == 0 || std::strstr(in.cmd, "?? +?") ||
           std::strstr(in.cmd, "?? GA+?") || std::strstr(in.cmd, "?? K +?");
}

} // namespace

// The line feed goes out only when the caller's line handed over the turn, so a line without "+?"
// gets its reply with no leading line feed.
void turn_lf(const mbo_input& in) {
    if (in.has_over) ctl_putc(0x0A);
}

// The first row that passes all three tests runs, and later rows are not tried. A row that fails
// any test does not stop the search. Order therefore decides: the end-word row comes first, so a
// line ending in the end word ends the session whatever its first word.
bool run_command(std::span<const cmd_row> table, mbo_input& in) {
    for (const cmd_row& r : table) {
        if (!matches(r, in.pl) || !fields_ok(r, in.pl.count) || !need_ok(r.need)) continue;
        r.run(in);
        return true;
    }
    return false;
}

bool run_open_command(mbo_input& in) {
    return run_command(open_commands, in);
}

// Every command-level line resets the header phase to 1 and clears full_header before dispatch,
// whether or not a row takes it.
void opn_line(mbo_input& in) {
    xfr.hdr_phase = 1;
    xfr.full_header = 0;
    if (!run_command(opn_commands, in)) default_answer(in);
}

void default_answer(mbo_input& in) {
    // While the caller still holds the turn, an unknown line gets no answer at all.
    if (!in.has_over) return;
    if (other_machine_lost(in)) {
        // Two machines answering each other's "??" would never stop.
        a_send(ID_NEVER, settings.mars ? ".Protocol Error AR\n\x04" : ".Protocol Error SK\n\x04");
        return;
    }
    ctl_putc(0x0A);
    if (core.session_state == SS_SBY) {
        a_send(ID_WHEN_DUE, "?? +?");
    } else {
        a_send(ID_WHEN_DUE, "?? ");
        a_send(ID_NEVER, words.over_word);
    }
}
