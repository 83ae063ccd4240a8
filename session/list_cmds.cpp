// The list commands: each chooses the search that list_to_file writes into
// the scratch file; the file pump sends it and ends with the prompt.
#include "channel/a_send.h"
#include "channel/kbd_line.h"
#include "core/call_address.h"
#include "core/settings.h"
#include "core/state.h"
#include "forward/transfer_state.h"
#include "session/mbo_state.h"
#include "session/msg_cmds.h"
#include "session/session_files.h"
#include "session/users.h"
#include "store/listing.h"

#include <climits>

namespace {

void list(uint16_t options, uint16_t mask, int32_t start, const char* text, bool privileged) {
    // The scratch file becomes send_fp. If it failed to open, nothing is written or sent. A
    // listing that fails to write is reported through scratch_failed.
    open_temp_file();
    if (xfr.send_fp &&
        !list_to_file(xfr.send_fp, options, mask, start, text, mbo.user_call, privileged))
        scratch_failed();
}

// The call in f1 as messages address it, or the caller's own.
const char* call_or_own(const mbo_input& in, char (&call)[CALL_ADDRESS_SIZE]) {
    // With a single field the caller's own call is used. Otherwise f1 is converted into `call` in
    // the form messages use.
    if (in.pl.count == 1) return mbo.user_call;
    address_form(call, in.pl.field[1]);
    return call;
}

} // namespace

// Same start as the help replies: 0x03 to the keyboard, then the turn line feed.
void msg_cmd_start(const mbo_input& in) {
    kbd_putc(0x03, 0);
    turn_lf(in);
}

int32_t caller_number(const char* text) {
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    int64_t v = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        if (v <= INT32_MAX) v = v * 10 + (*p - '0');
    if (negative) v = -v;
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

void l_cmd(mbo_input& in) {
    msg_cmd_start(in);
    // When L is disabled, the refusal and the over word are sent and no listing is made.
    if (!settings.lcmd) {
        a_send(ID_WHEN_DUE, "'L' Command is not enabled - ");
        a_send(ID_NEVER, words.over_word);
        return;
    }
    // Without an argument the listing starts at the caller's stored next number. The stored number
    // is updated only after it has been read.
    const int32_t start =
        in.pl.count == 1 ? user_next_l(core.remote_call) : caller_number(in.pl.field[1]);
    user_set_next_l(core.remote_call);
    list(FM_MINNUM, 0x05FF, start, nullptr, mbo.privileged);
}

void lto_cmd(mbo_input& in) {
    msg_cmd_start(in);
    char call[CALL_ADDRESS_SIZE];
    list(FM_TO, 0xFFFF, 1, call_or_own(in, call), mbo.privileged);
}

void lfm_cmd(mbo_input& in) {
    msg_cmd_start(in);
    char call[CALL_ADDRESS_SIZE];
    list(FM_FROM, 0xFFFF, 1, call_or_own(in, call), mbo.privileged);
}

void lb_cmd(mbo_input& in) {
    msg_cmd_start(in);
    const int32_t start =
        in.pl.count == 1 ? user_next_lb(core.remote_call) : caller_number(in.pl.field[1]);
    user_set_next_lb(core.remote_call);
    // Like L, but the listing is never privileged and there is no enable switch.
    list(FM_MINNUM, 0x0275, start, nullptr, false);
}

void lh_cmd(mbo_input& in) {
    msg_cmd_start(in);
    // Starts at message 1 unless a number is given.
    list(FM_MINNUM, 0x08FF, in.pl.count == 1 ? 1 : caller_number(in.pl.field[1]), nullptr, false);
}

void lt_cmd(mbo_input& in) {
    msg_cmd_start(in);
    list(FM_MINNUM, 0x043F, 1, nullptr, false);
}

void traffic_cmd(mbo_input& in) {
    msg_cmd_start(in);
    list(FM_MINNUM, 0x041F, 1, nullptr, false);
}

void lp_cmd(mbo_input& in) {
    msg_cmd_start(in);
    list(FM_MINNUM, 0x0797, 1, nullptr, true);
}
