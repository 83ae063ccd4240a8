// The message manager's command line and its table of commands.
#include "manager/mgr.h"

#include "console/external.h"
#include "console/layout.h"
#include "console/window.h"
#include "core/fatal.h"
#include "core/fields.h"
#include "core/settings.h"
#include "logs/eventlog.h"
#include "manager/edit_form.h"
#include "manager/list_console.h"
#include "manager/maintenance.h"
#include "manager/mgr_say.h"
#include "manager/sysop_msg.h"
#include "platform/ascii.h"
#include "platform/spawn.h"
#include "platform/terminal.h"
#include "store/msdir.h"
#include "store/search.h"
#include "store/status.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The command line being typed at the console, kept between keys.
mgr_state mgr;

void mgr_reset() {
    mgr = {};
}

// Returns 0 both for a text without a leading number and for a value outside int32_t; callers take
// 0 as "no number". Digits after a sign or leading blanks count, and anything trailing is ignored
// ("12X" gives 12).
int32_t mgr_number(const char* text) {
    errno = 0;
    char* end;
    long v = std::strtol(text, &end, 10);
    if (end == text || errno == ERANGE || v > INT32_MAX || v < INT32_MIN) return 0;
    return static_cast<int32_t>(v);
}

namespace {

// Stricter than mgr_number, so R marks nothing read for "12X".
bool is_digits(const char* t) {
    if (!*t) return false;
    for (; *t; ++t)
        if (*t < '0' || *t > '9') return false;
    return true;
}

// A waiting message that is not traffic, to this station or SYSOP.
bool for_the_sysop(const mscb& m) {
    // Both call comparisons ignore case.
    return (m.flags & MS_PENDING) && !(m.flags & MS_TRAFFIC) &&
           (equal_nocase(m.to, words.short_call) || equal_nocase(m.to, "SYSOP"));
}

// The record numbered exactly n (cancelled ones included), in `s`.
mscb* lookup(mscb_search& s, int32_t n) {
    // A missing n makes the search return the next higher record; the number check turns that into
    // null.
    mscb* m = search_start(s, FM_MINNUM | FM_CANCELLED, 0xFFFF, n, nullptr, false);
    return m && m->number == n ? m : nullptr;
}

using parsed = parsed_line;

// The table admits two or three fields; without a third, 0 is passed as the second bound.
void cmd_kb(const parsed& p) {
    cancel_bulletins(mgr_number(p.field[1]), p.count == 3 ? mgr_number(p.field[2]) : 0);
}
void cmd_k(const parsed& p) {
    cancel_msgs(mgr_number(p.field[1]), p.count == 3 ? mgr_number(p.field[2]) : 0);
}
// Only exactly two fields give a start number; anything else starts at 1.
int32_t from_arg(const parsed& p) {
    return p.count == 2 ? mgr_number(p.field[1]) : 1;
}
const char* call_arg(const parsed& p) {
    return p.count >= 2 ? p.field[1] : words.short_call;
}
void cmd_l(const parsed& p) {
    list_console(FM_MINNUM | FM_CANCELLED, 0x05FF, from_arg(p), nullptr);
}
void cmd_lp(const parsed& p) {
    list_console(FM_MINNUM, 0x0797, from_arg(p), nullptr);
}
void cmd_lt(const parsed& p) {
    list_console(FM_CANCELLED | FM_TO, 0xFFFF, 1, call_arg(p));
}
void cmd_lf(const parsed& p) {
    list_console(FM_CANCELLED | FM_FROM, 0xFFFF, 1, call_arg(p));
}
void cmd_lb(const parsed&) {
    list_console(FM_MINNUM | FM_CANCELLED, 0x02FF, 1, nullptr);
}
void cmd_lh(const parsed&) {
    list_console(FM_MINNUM | FM_CANCELLED, 0x08FF, 1, nullptr);
}
void cmd_traffic(const parsed&) {
    list_console(FM_MINNUM | FM_CANCELLED, 0x04FF, 1, nullptr);
}
void cmd_lu(const parsed&) {
    mgr_users();
}
void cmd_lr(const parsed&) {
    mgr_heard();
}
void cmd_rl(const parsed&) {
    view_log();
}

// R name: the viewer on a message or a file; a waiting message to this
// station counts as read once the viewer has run on it.
void cmd_r(const parsed& p) {
    // A name starting with a digit is taken from the MESSAGES folder.
    const char* name = p.count >= 2 ? p.field[1] : "";
    char cmd[64];
    if (name[0] >= '0' && name[0] <= '9')
        std::snprintf(cmd, sizeof cmd, "E MESSAGES\\%s", name);
    else
        std::snprintf(cmd, sizeof cmd, "E %s", name);
    run_command(cmd);
    // Read only when the viewer was there to show it.
    const int32_t n = mgr_number(name);
    // Marks nothing when the name is not all digits, not positive, or the viewer program is not
    // found.
    if (!is_digits(name) || n <= 0 || find_program("E").empty()) return;
    mscb_search s;
    mscb* m = lookup(s, n);
    if (!m || !for_the_sysop(*m)) return;
    // The pending message is marked read through forwarded(), then the read is logged with the
    // station's call.
    forwarded(m);
    log_event(EV_READ, n, settings.mycall);
}

void cmd_s(const parsed& p) {
    sysop_msg(p);
}

void cmd_next(const parsed& p) {
    set_next_number(mgr_number(p.field[1]));
}

// The table admits any field count; a missing or unparsed number is ignored without a message.
void cmd_restore(const parsed& p) {
    const int32_t n = p.count >= 2 ? mgr_number(p.field[1]) : 0;
    if (n == 0) return;
    mscb_search s;
    mscb* m = lookup(s, n);
    if (!m) {
        mgr_say("*** Message Not Found\r\n");
        return;
    }
    restore(m);
    mgr_sayf("*** Message Number %ld To %s Restored\r\n", static_cast<long>(n), m->to);
}

// The daily run starts only when suspend_io agrees.
void cmd_update(const parsed&) {
    if (suspend_io()) update_restart();
}

void cmd_e(const parsed& p) {
    edit_mscb(mgr_number(p.field[1]));
}

bool word_is(const char* w, const char* word) {
    return std::strcmp(w, word) == 0;
}
bool word_starts(const char* w, const char* prefix) {
    return std::strncmp(w, prefix, std::strlen(prefix)) == 0;
}

// One row: the word (a prefix when `prefix`), the field counts it takes
// (0 for any), and what it does. The traffic word's row matches the
// personality's word.
struct mgr_row {
    const char* word;
    bool prefix;
    int16_t min_fields, max_fields;
    void (*run)(const parsed&);
};

const mgr_row rows[] = {
    {"KB", false, 2, 3, cmd_kb},
    {"L", false, 0, 0, cmd_l},
    {"LP", false, 0, 0, cmd_lp},
    {"LT", false, 0, 0, cmd_lt},
    {"LF", false, 0, 0, cmd_lf},
    {"LB", false, 0, 0, cmd_lb},
    {"LH", false, 0, 0, cmd_lh},
    {nullptr, false, 0, 0, cmd_traffic}, // traffic_word
    {"LU", false, 0, 0, cmd_lu},
    {"LR", false, 0, 0, cmd_lr},
    {"R", false, 0, 0, cmd_r},
    {"RL", false, 0, 0, cmd_rl},
    {"P", true, 0, 0, mgr_print}, // "P" and "PN...": others go on down
    {"S", true, 0, 0, cmd_s},
    {"CANCEL", false, 2, 3, cmd_k},
    {"K", false, 2, 3, cmd_k},
    {"NEXT", false, 2, 2, cmd_next},
    {"RESTORE", false, 0, 0, cmd_restore},
    {"UPDATE", false, 0, 0, cmd_update},
    {"E", false, 2, 0, cmd_e},
};

// The traffic word's row is compared with the personality's word at run time. For the P row, a
// word such as "PN5" fits and "PX" does not. A failing row lets the search go on down the table,
// and no later row begins with P.
bool fits(const mgr_row& r, const parsed& p) {
    const char* w = p.field[0];
    if (!r.word) {
        if (!word_is(w, words.traffic_word)) return false;
    } else if (r.prefix) {
        if (!word_starts(w, r.word)) return false;
        if (r.run == mgr_print && !word_is(w, "P") && !word_starts(w, "PN")) return false;
    } else if (!word_is(w, r.word)) {
        return false;
    }
    // With E's minimum of 2, a bare "E" fits no row and gets "Invalid Command".
    if (r.min_fields && p.count < r.min_fields) return false;
    if (r.max_fields && p.count > r.max_fields) return false;
    return true;
}

} // namespace

void mgr_command(const char* line) {
    parsed_line p;
    // Commas, slashes, plus signs and parentheses split fields as spaces do, so "KB 10,20" gives
    // the three fields KB, 10 and 20.
    parse_fields(line, p, "/ +?,'\r\n()");
    if (p.count == 0) return;
    for (const mgr_row& r : rows)
        if (fits(r, p)) {
            r.run(p);
            return;
        }
    mgr_say("*** Invalid Command\r\n");
}

// Keys arrive one at a time; each is uppercased, stored and echoed, and a newline runs the
// collected line.
void mgr_key(int16_t key) {
    window* w = con.kbd_wdo;
    if (key == 0x1B) {
        mgr.mgr_len = 0;
        mgr.mgr_line[0] = 0;
        wclear();
        if (w) wselect(w);
        term_render();
        return;
    }
    const auto ch = static_cast<char>(ascii_upper(static_cast<char>(key)));
    if (ch == '\b') {
        // The echo here, followed by the '\b' echoed below, writes "\b \b", which blanks the
        // character on screen.
        if (mgr.mgr_len > 0) mgr.mgr_line[--mgr.mgr_len] = 0;
        if (w) wputs(w, "\b ");
    } else if (mgr.mgr_len < 60) {
        mgr.mgr_line[mgr.mgr_len++] = ch;
        mgr.mgr_line[mgr.mgr_len] = 0;
    }
    if (ch != '\n') {
        if (w) wputc(w, ch);
        term_render();
        return;
    }
    if (w) wputs(w, "\r\n");
    // The line gets a trailing space before it is copied out.
    mgr.mgr_line[mgr.mgr_len] = ' ';
    mgr.mgr_line[mgr.mgr_len + 1] = 0;
    char line[sizeof mgr.mgr_line];
    std::memcpy(line, mgr.mgr_line, sizeof line);
    // The stored line is emptied before the command runs, so the next key starts a fresh line
    // whatever the command does.
    mgr.mgr_len = 0;
    mgr.mgr_line[0] = 0;
    mgr_command(line);
    term_render();
}
