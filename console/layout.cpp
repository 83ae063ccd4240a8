// Screen layout, the status line and the keyboard window's title.
#include "console/layout.h"

#include "controller/ctl.h"
#include "core/refresh.h"
#include "core/settings.h"
#include "core/state.h"

#include <cstdio>
#include <cstring>

// The one console state shared by the layout functions; console_reset sets it back to its start-up
// value, with all window pointers null.
console_state con;

namespace {

// Indexed by core.mbo_on: 0 shows KSR and 1 shows MBO, which status_update replaces by HUB when
// settings.mars is set.
const char* const mode_words[2] = {"KSR", "MBO"};
const char* const session_words[11] = {"SBY", "OPN", "INP", "OUT", "TSF", "NEW",
                                       "SBJ", "FWD", "CFM", "HDR", "CFM"};
const char* const direction_words[2] = {"RCV", "SND"};
// Each word is three cells wide ("CW " is padded), so a new word fully covers the one before it.
const char* const link_mode_words[4] = {"ARQ", "FEC", "TTY", "CW "};
const char* const link_status_words[8] = {"ERR", "RQR", "TFC", "IDL", "OVR", "PHA", "SBY", "ESC"};
// Indexed by settings.prtlog and written after "PTR:" only while the printer is reachable.
const char* const printer_words[4] = {"ER", "MM", "CH", "XX"};

// Out-of-range values show as "???" rather than reading past a table.
template <size_t N> const char* word_of(const char* const (&table)[N], int i) {
    return i >= 0 && static_cast<size_t>(i) < N ? table[i] : "???";
}

// Draws n line cells from the cursor of the current window. It draws the rules and also blanks a
// field back to the rule before a shorter word is written.
void hline(int n) {
    for (int i = 0; i < n; ++i) scr.put(0xC4);
}

// The trailing line cells cover the end of the other title. "KBD:MsgMgr" is one character shorter
// than "KBD:Channel", so its lines overwrite the final "l".
void kbd_title(const char* title, int lines) {
    wcolor(WC_STATUS, 0);
    wputs_at(con.frame_wdo, 1, 21, title);
    hline(lines);
    wcolor(WC_WINDOW, 0);
    wselect(con.kbd_wdo);
    wclear();
}

} // namespace

// The frame covers the whole 80x25 screen. Rows 1 and 21 become full-width rules in the status
// colour, and the placeholder fields are written over them until status_update replaces them.
void screen_setup() {
    wcolor(WC_WINDOW, 0);
    con.frame_wdo = wcreate(1, 1, 80, 25, 1, 1);
    wcolor(WC_STATUS, 0);
    wgoto(1, 1);
    hline(scr_cols);
    wgoto(1, 21);
    hline(scr_cols);
    wputs_at(con.frame_wdo, 1, 21, "KBD:Channel");
    wputs_at(con.frame_wdo, 70, 1, "XXX/XXX/XXX");
    wputs_at(con.frame_wdo, 1, 1, settings.mars ? "TARN:XXX/XXX:" : "ORBE:XXX/XXX:");
    wputs_at(con.frame_wdo, 75, 21, "PTR:XX");
    wcolor(WC_WINDOW, 0);
    // These windows are created after the frame, so clearing them paints rows 22-25 and 2-20 in
    // the window colour. The channel window is created last and so stays current.
    con.kbd_wdo = wcreate(1, 22, 80, 25, 1, 1);
    con.chan_wdo = wcreate(1, 2, 80, 20, 1, 1);
    ctl_hooks.show = [](const char* text) { wputs(con.chan_wdo, text); };
    ctl_hooks.kbd_focus = [] { wselect(con.kbd_wdo); };
}

void status_update() {
    // Does nothing until screen_setup has created the frame, and again after console_reset.
    if (!con.frame_wdo) return;
    wcolor(WC_STATUS, 0);
    if (redraw.status_dirty) {
        // HUB appears only when mbo_on is exactly 1 and settings.mars is set; mbo_on 0 shows KSR
        // for either setting.
        const char* mode =
            core.mbo_on == 1 && settings.mars ? "HUB" : word_of(mode_words, core.mbo_on);
        wputs_at(con.frame_wdo, 6, 1, mode);
        wputs_at(con.frame_wdo, 10, 1, word_of(session_words, core.session_state));
        // The colon after the session word blinks while the operator is logged in.
        wcolor(WC_STATUS, core.logged_in ? 1 : 0);
        wputs_at(con.frame_wdo, 13, 1, ":");
        wcolor(WC_STATUS, 0);
        // Ten line cells from column 14 erase the previous call before the new one is written. A
        // call longer than ten characters runs past column 23.
        wgoto(14, 1);
        hline(10);
        wputs_at(con.frame_wdo, 14, 1, core.remote_call);
    }
    if (lnk.link_changed) {
        // wputs_at selects its window itself, but wgoto and scr.puts act on whichever window is
        // current.
        wselect(con.frame_wdo); // the cursor moves below are in the frame
        wgoto(63, 1);
        hline(1);
        scr.puts("Amtor:");
        // The blink turns on only when sending with status TFC, and turns off when receiving or
        // when the status is past TFC. Statuses below TFC keep the previous setting, so RQR after
        // TFC still blinks.
        if (lnk.sending == 1 && lnk.link_status == LS_TFC)
            redraw.traffic_blink = 1;
        else if (lnk.sending == 0 || lnk.link_status > LS_TFC)
            redraw.traffic_blink = 0;
        // Only the three words at columns 70, 74 and 78 get this blink. The slashes at 73 and 77
        // stay as screen_setup drew them.
        wcolor(WC_STATUS, redraw.traffic_blink);
        wputs_at(con.frame_wdo, 70, 1, word_of(direction_words, lnk.sending));
        wputs_at(con.frame_wdo, 74, 1,
                 core.monitoring ? "MON" : word_of(link_mode_words, lnk.link_mode));
        wputs_at(con.frame_wdo, 78, 1, word_of(link_status_words, lnk.link_status));
        wgoto(69, 1);
        wcolor(WC_STATUS, 0);
    }
    // When the printer is not reachable the field shows NC, whatever prtlog holds.
    if (redraw.printer_dirty)
        wputs_at(con.frame_wdo, 79, 21,
                 redraw.printer_ok ? word_of(printer_words, settings.prtlog) : "NC");
    if (redraw.next_dirty) {
        char text[40];
        // Zero-padded to six digits: 42 shows as "Next Message: 000042".
        if (redraw.next_number > 0)
            std::snprintf(text, sizeof text, "Next Message: %06ld",
                          static_cast<long>(redraw.next_number));
        else // the number range is used up (blanks over the longest number)
            std::snprintf(text, sizeof text, "Next Message: %-10s", "none");
        wputs_at(con.frame_wdo, 30, 21, text);
    }
    wcolor(WC_WINDOW, 0);
    wselect(con.kbd_wdo);
}

void set_kbd_channel() {
    core.console_mode = CM_CHANNEL;
    kbd_title("KBD:Channel", 3);
}

void set_kbd_msgmgr() {
    core.console_mode = CM_MSGMGR;
    kbd_title("KBD:MsgMgr", 2);
}

void screen_save() {
    wselect(con.frame_wdo);
    wgoto(1, 1);
    scr.get_rect(1, 1, scr_cols, scr_rows, con.save_area);
    wclear();
}

// The cells come back exactly as saved, and the keyboard window is current afterwards, whatever
// was current before the save.
void screen_restore() {
    wgoto(1, 1);
    scr.put_rect(1, 1, scr_cols, scr_rows, con.save_area);
    wselect(con.kbd_wdo);
}

void console_reset() {
    // windows_reset first drops any open pop-ups and the current pointer, so deleting the three
    // windows leaves nothing pointing at them.
    windows_reset();
    for (window* w : {con.frame_wdo, con.chan_wdo, con.kbd_wdo}) delete w;
    con = console_state{};
    // Cleared so the controller no longer writes to, or focuses, windows that have just been
    // deleted.
    ctl_hooks.show = nullptr;
    ctl_hooks.kbd_focus = nullptr;
}
