// Help, information and mode commands of a caller.
#include "session/help_cmds.h"

#include "channel/a_send.h"
#include "channel/kbd_line.h"
#include "core/build.h"
#include "core/fatal.h"
#include "core/refresh.h"
#include "core/settings.h"
#include "core/state.h"
#include "core/timers.h"
#include "forward/transfer_state.h"
#include "platform/dosfile.h"
#include "session/mbo_state.h"
#include "session/session_files.h"
#include "session/user_rec.h"
#include "session/users.h"

#include <cstdio>
#include <cstring>

namespace {

// The turn marker, then the turn line feed when the caller handed over.
void start_reply(const mbo_input& in) {
    // 0x03 goes to the keyboard side first, before any line feed.
    kbd_putc(0x03, 0);
    turn_lf(in);
}

// An operator's text file opened for the file pump; false when missing.
bool send_file(const char* name) {
    // The name is matched without regard to case. Once send_fp is set, the file pump sends the
    // file and ends it with the prompt.
    FILE* fp = dos_fopen_nocase(name, "rt");
    if (!fp) return false;
    xfr.send_fp = fp;
    xfr.send_fp_is_operator = 0;
    return true;
}

// The text, then the over word, for example "Not Found GA+?".
void missing(int16_t ident, const char* text) {
    a_send(ident, text);
    a_send(ID_NEVER, words.over_word);
}

// RI and RF: a title, then the table.
void send_table(const mbo_input& in, const char* name, const char* title) {
    // The title is sent only when the file opened, so it comes before the table: "\n\nIntercept
    // File:\n...". A missing file gets "Not Found " instead.
    start_reply(in);
    if (send_file(name))
        a_send(ID_NEVER, title);
    else
        missing(ID_WHEN_DUE, "Not Found ");
}

struct tone {
    int16_t freq;
    int16_t seconds;
};
// Four one-second tones, which the alarm test measures as at least 4000 ms.
constexpr tone alarm_tones[] = {{1200, 1}, {900, 1}, {1200, 1}, {600, 1}};

} // namespace

void t_cmd(mbo_input& in) {
    turn_lf(in);
    // The alarm hours decide. An answered alarm also restarts the prompt timer and marks the
    // status line for redraw.
    if (tmr.alarm_on) {
        tmr.prompt_time = core.now;
        redraw.status_dirty = 1;
        a_send(ID_WHEN_DUE, "Operator Alarm Sounded\n");
        for (const tone& t : alarm_tones) speaker(t.freq, t.seconds);
    } else {
        a_send(ID_WHEN_DUE, "Operator Not Available\n");
    }
    a_send(ID_WHEN_DUE, words.over_word);
}

void help_cmd(mbo_input&) {
    tmr.prompt_time = core.now;
    redraw.status_dirty = 1;
    // The line feed is sent always, not through turn_lf. Before login the missing-file answer ends
    // in "+?" alone; after login it ends with the over word.
    kbd_putc(0x03, 0);
    kbd_putc('\n', 0);
    if (send_file("HELP")) return;
    if (core.session_state == SS_SBY)
        a_send(ID_NEVER, "Help File Missing+?");
    else
        missing(ID_NEVER, "Help File Missing ");
}

void expert_cmd(mbo_input& in) {
    // One field only reports the mode. Two fields must be exactly "ON" or "OFF" in capitals, and
    // any other word is refused without a change.
    if (in.pl.count == 1) {
        a_send(ID_NEVER,
               (mbo.user_flags & UF_EXPERT) ? "EXPERT Mode is On\n" : "EXPERT Mode is Off\n");
        a_send(ID_NEVER,
               "To change the EXPERT mode use the commands 'EXPERT ON' or 'EXPERT OFF' GA+?");
        return;
    }
    const char* f1 = in.pl.field[1];
    const bool on = std::strcmp(f1, "ON") == 0;
    if (!on && std::strcmp(f1, "OFF") != 0) {
        a_send(ID_WHEN_DUE, "Must be ON or OFF - GA+?");
        return;
    }
    user_set_expert(core.remote_call, on ? 1 : 0);
    a_send(ID_WHEN_DUE, on ? "EXPERT Mode is On GA+?" : "EXPERT Mode is Off GA+?");
    // The session's flags are copied from users.found_flags after the store, so they follow the
    // register.
    mbo.user_flags = users.found_flags;
}

void ascii_cmd(mbo_input&) {
    a_send(ID_WHEN_DUE, "ASCII command no longer used - GA+?");
}

void info_cmd(mbo_input& in) {
    start_reply(in);
    if (!send_file("INFO")) missing(ID_NEVER, "Information File Missing ");
}

void errlog_cmd(mbo_input& in) {
    start_reply(in);
    if (!send_file("ERRLOG.")) missing(ID_NEVER, "Not Found ");
}

void errclr_cmd(mbo_input& in) {
    // The answer is "Done " whether or not an error log existed.
    start_reply(in);
    dos_remove("ERRLOG.");
    missing(ID_NEVER, "Done ");
}

void lr_cmd(mbo_input& in) {
    start_reply(in);
    users_heard();
}

void ri_cmd(mbo_input& in) {
    send_table(in, "INTRCPT.VRD", "\nIntercept File:\n");
}

void rf_cmd(mbo_input& in) {
    send_table(in, "FORWARD.VRD", "\nAmtor Forwarding File:\n");
}

void v_cmd(mbo_input& in) {
    turn_lf(in);
    a_send(ID_NEVER, version_line());
    a_send(ID_NEVER, words.over_word);
}

void users_heard() {
    // The first call starts the walk with (1,1) and later calls continue with (0,1) until null. No
    // line at all means nobody was heard, which gets "Not Found ".
    const char* line = users_heard_line(1, 1);
    if (!line) {
        missing(ID_WHEN_DUE, "Not Found ");
        return;
    }
    open_temp_file();
    FILE* fp = xfr.send_fp;
    // The scratch file could not be opened, so nothing is sent.
    if (!fp) return;
    std::fputs("\nUsers in the last 24 hours:\n", fp);
    for (; line; line = users_heard_line(0, 1)) std::fputs(line, fp);
    // Rewinding lets the pump read from the start. Any write or flush error is reported through
    // scratch_failed.
    const bool whole = std::fflush(fp) == 0 && !std::ferror(fp);
    std::rewind(fp);
    if (!whole) scratch_failed();
}

const char* version_line() {
    // The static buffer is rewritten on every call, so the text must be used before the next call.
    static char text[80];
    const char* program = build && build->program ? build->program : "hfmbx";
    std::snprintf(text, sizeof text, "%s %s %s for Linux \n", settings.mars ? "TARN" : "ORBE",
                  build && build->version ? build->version : "2.09", program);
    return text;
}
