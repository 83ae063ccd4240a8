// Routing of the operator's keys, the function keys, the Tab menu, the help
// window and the mailbox switch.
#include "program/keys.h"
#include "core/refresh.h"

#include "channel/a_send.h"
#include "channel/kbd_line.h"
#include "console/call_dialog.h"
#include "console/external.h"
#include "console/layout.h"
#include "console/window.h"
#include "controller/ctl.h"
#include "core/fatal.h"
#include "core/settings.h"
#include "core/state.h"
#include "core/timers.h"
#include "forward/afwd.h"
#include "forward/fwd_state.h"
#include "forward/transfer_state.h"
#include "logs/eventlog.h"
#include "logs/log.h"
#include "logs/printer.h"
#include "manager/mgr.h"
#include "platform/ascii.h"
#include "platform/clock.h"
#include "platform/dosfile.h"
#include "platform/keyboard.h"
#include "platform/process.h"
#include "platform/terminal.h"
#include "platform/textline.h"
#include "program/calling.h"
#include "program/closing.h"
#include "program/housekeeping.h"
#include "program/send_file.h"
#include "session/login.h"
#include "session/mbo_state.h"
#include "session/session_files.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int16_t ESC = 0x1B;
// The Tab menu gives up after this many seconds without a key. wait_key compares whole seconds of
// the wall clock with it using "greater than", so a menu opened at second 1000 times out when
// `now` first reads 1061.
constexpr int64_t menu_timeout_s = 60;

// A wait that ended without a key counts as Esc.
uint16_t read_key() {
    uint16_t key = kbd_read();
    return key ? key : static_cast<uint16_t>(K_ESC);
}

// Opens a pop-up; false when another one is open and nothing was opened.
bool open_popup(int16_t l, int16_t t, int16_t r, int16_t b) {
    // Success is judged by whether the current window changed, so callers close only a window that
    // this call opened.
    window* before = wcurrent();
    wpopup(l, t, r, b);
    return wcurrent() != before;
}

// Waits up to `seconds` for a key, keeping `now` current. False on time-out.
bool wait_key(int64_t seconds) {
    const int64_t start = clock_wall();
    // The screen is brought up to date before blocking, so a pop-up drawn just before is visible
    // while the loop waits.
    term_render();
    while (!kbd_hit()) {
        if (end_signal_pending()) return true; // the read returns at once
        core.now = clock_wall();
        if (core.now - start > seconds) return false;
        clock_get().idle_wait(100);
    }
    return true;
}

// The pointer is taken by reference and set to null, so a second call for the same transfer does
// nothing. The controller abort and the return to command level happen only when a file was open.
void close_transfer(FILE*& fp) {
    if (!fp) return;
    std::fclose(fp);
    fp = nullptr;
    ctl_abort(1);
    back_to_command_level();
}

// Keyboard-to-channel mode: ESC cancels transfers first; text and backspace
// go to the line editor.
void channel_key(int16_t ch) {
    // Esc clears both the forwarding request and the forwarding call, idles automatic forwarding
    // and closes both transfer files. The operator-send flag is cleared only while a send file is
    // open.
    if (ch == ESC) {
        fwd.fwd_request = core.fwd_call = 0;
        set_active(AF_IDLE, "operator's Esc");
        if (xfr.send_fp) xfr.send_fp_is_operator = 0;
        close_transfer(xfr.send_fp);
        close_transfer(xfr.xmit_fp);
    }
    // Characters 0x09 and below are dropped, except backspace. The Esc itself (0x1B) still goes to
    // the line editor after the cancelling above.
    if (ch > 0x09 || ch == '\b') kbd_putc(ch, 1);
}

void view_file(const char* name) {
    std::string cmd = settings.norton ? "E +9999 " : "E ";
    run_command((cmd + name).c_str());
}

void carrier_test() {
    leave_link(); // the test transmission ends a link
    ctl_puts("\033R\002");
    term_render();
    // Polls the controller every 10 ms until a key or an end signal arrives. The key is then read
    // so it does not reach the main loop, and the sequence the watchdog also sends ends the test.
    while (!kbd_hit() && !end_signal_pending()) {
        ctl_poll();
        clock_get().idle_wait(10);
    }
    kbd_read();
    ctl_puts("\033A");
}

// The keyboard window is cleared last, so it stays selected for typing.
void clear_windows() {
    wselect(con.chan_wdo);
    wclear();
    wselect(con.kbd_wdo);
    wclear();
}

} // namespace

void kbd_dispatch() {
    const uint16_t key = read_key();
    // Function keys are matched on the full key code. Every other key continues as its low byte,
    // with carriage return turned into newline.
    switch (key) {
    case K_TAB:
    case K_F3: tab_menu(); return;
    case K_F1: help_window(); return;
    case K_F9: key_f9(); return;
    case K_F10: key_f10(); return;
    case K_DEL: ctl_putc(0x7F); return;
    default: break;
    }
    auto ch = static_cast<int16_t>(key & 0xFF);
    if (ch == '\r') ch = '\n';
    // A printable key typed in channel mode while monitoring, or on a standby link with nothing
    // being sent, switches to the message manager. Because console_mode is read only afterwards,
    // the same key is routed by the new mode.
    if (core.console_mode == CM_CHANNEL && ch > ' ' &&
        (core.monitoring || (lnk.link_status == LS_SBY && lnk.sending == 0)))
        set_kbd_msgmgr();
    // Keys whose low byte is zero, such as extended keys with no case above, go nowhere.
    if (ch == 0) return;
    switch (core.console_mode) {
    case CM_MSGMGR: mgr_key(ch); break;
    case CM_CHANNEL: channel_key(ch); break;
    case CM_LOCAL: ctl_local_key(ch); break;
    default: break;
    }
}

void key_f9() {
    // fwd_dialled is cleared in both branches. Outside an ARQ link the mailbox is also switched
    // off, which is why the status line is marked for redraw.
    fwd.fwd_dialled = 0;
    if (lnk.link_mode == LM_ARQ) {
        ctl_putc(0x03);
    } else {
        ctl_putc(0x02);
        redraw.status_dirty = 1;
        core.mbo_on = 0;
    }
    if (core.console_mode != CM_CHANNEL) set_kbd_channel();
}

void key_f10() {
    // On an ARQ link the over sequence is typed into the keyboard line. Otherwise a single byte
    // goes straight to the controller.
    if (lnk.link_mode == LM_ARQ)
        kbd_puts("+?");
    else
        ctl_putc(0x04);
    if (core.console_mode != CM_CHANNEL) set_kbd_channel();
}

namespace {

// Menu actions. An action that returns false leaves the console mode as it
// is (the help window, the message manager, an answer that only notifies);
// after the others a message-manager console returns to
// keyboard-to-channel mode.
bool menu_monitor() {
    // Monitoring runs with the mailbox off. With AMODE, housekeeping's return to mailbox mode ends
    // monitoring again after ten minutes.
    core.mbo_on = 0;
    core.monitoring = 1;
    ctl_puts("\033A\006");
    return true;
}
bool menu_break() {
    // The break goes out only on an ARQ link and only while nothing is being sent.
    if (lnk.sending == 0 && lnk.link_mode == LM_ARQ) ctl_putc(0x03);
    return true;
}
bool menu_call() {
    if (core.monitoring) {
        notice("Not While Monitoring");
        return true;
    }
    // A plain call clears fwd_dialled, while menu_forward sets it from arq_call's result.
    fwd.fwd_dialled = 0;
    arq_call();
    return true;
}
// Forwarding: a call to the partner, which forwards once it answers; on a
// link that is not phasing, a forwarding pass once this station sends.
bool menu_forward() {
    // On an ARQ link that has reached phasing or beyond, nothing happens and no notice is shown.
    if (core.monitoring) {
        notice("Not While Monitoring");
    } else if (lnk.link_mode == LM_FEC) {
        // A call not placed leaves nobody to forward to.
        fwd.fwd_dialled = arq_call() ? 1 : 0;
    } else if (lnk.link_mode == LM_ARQ && lnk.link_status < LS_PHA) {
        if (afwd_partner_known())
            fwd.fwd_request = 1;
        else
            notice("Partner Not Identified");
    }
    return true;
}
// The operator names the station on the link.
bool menu_change_call() {
    // call_known is set only when the dialog reports success. A cancelled dialog leaves it as it
    // was.
    if (call_dialog()) core.call_known = 1;
    return true;
}
bool menu_identify() {
    identify();
    return true;
}
bool menu_send_file() {
    send_file_dialog();
    return true;
}
bool menu_logout() {
    // While monitoring, nothing is sent and no notice is shown.
    if (core.monitoring) return true;
    if (lnk.link_mode != LM_ARQ) {
        notice("Not Connected");
        return true;
    }
    identify();
    kbd_puts(settings.mars ? "ZKJ\n" : "Logout\n");
    return true;
}
bool menu_end_link() {
    // Clearing link_changed undoes the flag that tab_menu set just before the action.
    if (core.monitoring) {
        core.monitoring = 0;
        lnk.link_changed = 0;
        kbd_putc(ESC, 0);
        ctl_puts("\033A");
    } else {
        kbd_putc(0x04, 0);
    }
    return true;
}
bool menu_clock() {
    tmr.local_clock = tmr.local_clock ? 0 : 1;
    // housekeeping redraws the clock only on a new minute or when this flag is set. Setting it
    // makes the new form appear within the second.
    tmr.clock_redraw = 1;
    return true;
}
bool menu_help() {
    help_window();
    return false;
}
bool menu_event_log() {
    // With no event log open, only a notice is shown and the console mode is kept. Otherwise the
    // file is closed for the viewer and reopened afterwards.
    if (!evl.evt_fp) {
        notice("No Event Log File in Use");
        return false;
    }
    eventlog_close();
    view_file("EVENTLOG.VRD");
    eventlog_open();
    return true;
}
bool menu_mailbox() {
    toggle_mailbox();
    return true;
}
bool menu_log() {
    if (!logs.log_fp) {
        notice("No Log File in Use");
        return false;
    }
    log_close();
    view_file(settings.alog);
    log_open();
    return true;
}
bool menu_manager() {
    set_kbd_msgmgr();
    return false;
}
bool menu_new_page() {
    printer_putc('\f');
    return true;
}
bool menu_printer() {
    // Any value other than 2 becomes 2, and 2 becomes 1.
    settings.prtlog = settings.prtlog == 2 ? 1 : 2;
    return true;
}
bool menu_quit() {
    end_program();
    return false;
}
bool menu_reset() {
    // Reinitialising the controller also ends monitoring.
    ctl_init();
    core.monitoring = 0;
    return true;
}
bool menu_carrier_test() {
    carrier_test();
    return true;
}
bool menu_clear() {
    clear_windows();
    return true;
}
// Keys '{' and '}' have no listed label. tab_menu leaves CM_LOCAL in place after them, just as it
// leaves CM_CHANNEL.
bool menu_local_on() {
    core.console_mode = CM_LOCAL;
    return true;
}
bool menu_local_off() {
    core.console_mode = CM_CHANNEL;
    return true;
}
// One table drives both the menu listing and the key dispatch. A key with no row sets only the
// redraw flags.
struct menu_row {
    char key;
    const char* label;      // null: not listed
    const char* mars_label; // the label in the TARN personality, if other
    bool (*act)();
};

const menu_row menu_rows[] = {
    {'A', " A - ARQ Monitor", nullptr, menu_monitor},
    {'B', " B - ARQ Break", nullptr, menu_break},
    {'C', " C - ARQ Call...", nullptr, menu_call},
    {'D', " D - ARQ Autoforward...", nullptr, menu_forward},
    {'E', " E - End Link", nullptr, menu_end_link},
    {'F', " F - Change Remote Call...", nullptr, menu_change_call},
    {'G', " G - GMT/Local Time", " G - Zulu/Local Time", menu_clock},
    {'H', " H - Additional Help...", nullptr, menu_help},
    {'I', " I - Identify", nullptr, menu_identify},
    {'J', " J - Read Event Log", nullptr, menu_event_log},
    {'K', " K - Keyboard/Mailbox", nullptr, menu_mailbox},
    {'L', " L - Read Log", nullptr, menu_log},
    {'M', " M - Message Manager", nullptr, menu_manager},
    {'N', " N - New Page", nullptr, menu_new_page},
    {'P', " P - Printer On/Off", nullptr, menu_printer},
    {'Q', " Q - Quit...", nullptr, menu_quit},
    {'R', " R - Channel Reset", nullptr, menu_reset},
    {'S', " S - Send File...", nullptr, menu_send_file},
    {'T', " T - Carrier Test", nullptr, menu_carrier_test},
    {'W', " W - Clear Windows", nullptr, menu_clear},
    {'Z', " Z - MERVOX Logout", nullptr, menu_logout},
    {'{', nullptr, nullptr, menu_local_on},
    {'}', nullptr, nullptr, menu_local_off},
};

void show_menu() {
    for (const menu_row& r : menu_rows) {
        if (!r.label) continue;
        // The TARN label is used only when MARS is set and a label exists. Each row ends in CR LF,
        // so the next label starts at the window's left edge.
        wputs(wcurrent(), settings.mars && r.mars_label ? r.mars_label : r.label);
        wputs(wcurrent(), "\r\n");
    }
    wputs(wcurrent(), " Selection: ");
}

} // namespace

void tab_menu() {
    // When another pop-up is already open, the menu is not drawn, but the key is still read and
    // acted on, and no window is closed.
    const bool opened = open_popup(52, 1, 80, 24);
    if (opened) show_menu();
    if (!wait_key(menu_timeout_s)) {
        if (opened) wclose();
        return;
    }
    const uint16_t key = read_key();
    if (opened) wclose();
    // The flags are set before the action runs, so an action that clears one, such as End Link,
    // wins.
    redraw.status_dirty = redraw.printer_dirty = lnk.link_changed = 1;
    // Keys are matched after uppercasing, so lowercase letters choose the same actions.
    const char c = ascii_upper(static_cast<char>(key & 0xFF));
    for (const menu_row& r : menu_rows) {
        if (r.key != c) continue;
        if (!r.act()) return;
        break;
    }
    // Any other mode, the message manager among them, returns to channel mode after an action that
    // returned true, and also after a key with no row.
    if (core.console_mode != CM_CHANNEL && core.console_mode != CM_LOCAL) set_kbd_channel();
}

void help_window() {
    const bool opened = open_popup(1, 1, 80, 24);
    // The file is read even when the pop-up was not opened, so its text goes into whichever window
    // is current.
    if (FILE* fp = dos_fopen_nocase("HELPWDO.", "r")) {
        // Each line in pieces of 77 characters, a piece a row: a long line
        // goes on below rather than over itself.
        std::string line;
        while (read_text_line(fp, line)) {
            size_t at = 0;
            // The do-while writes an empty line as one empty row. A 160-character line becomes
            // rows of 77, 77 and 6 characters.
            do {
                const std::string piece = line.substr(at, 77) + "\r\n";
                wputs(wcurrent(), piece.c_str());
                at += 77;
            } while (at < line.size());
        }
        std::fclose(fp);
    } else {
        wputs(wcurrent(), "Help file not found.\r\nPress any key to continue...\r\n");
    }
    term_render();
    // Any key closes the window and is consumed here.
    kbd_read();
    if (opened) wclose();
}

void toggle_mailbox() {
    if (core.monitoring) {
        ctl_puts("\033A");
        core.monitoring = 0;
    }
    redraw.status_dirty = lnk.link_changed = 1;
    // While forwarding or calling to forward, the switch always ends with the mailbox off,
    // whatever mbo_on was. It aborts, sends the CNCN line and closes the session files.
    if (core.fwd_active || core.fwd_call) {
        set_active(AF_IDLE, "mailbox switched off");
        core.fwd_call = 0;
        core.mbo_on = 0;
        ctl_abort(0);
        a_send(ID_NEVER, "\nCNCN +?");
        close_files();
        return;
    }
    // During phasing only a bell sounds. Monitoring may already have ended above.
    if (lnk.link_status == LS_PHA) {
        scr.put(0x07);
        return;
    }
    kbd_putc(0x03, 0);
    // Only an ARQ link that is not in standby counts as linked. Without one, the mode changes and
    // nothing is sent.
    const bool linked = lnk.link_mode == LM_ARQ && lnk.link_status != LS_SBY;
    if (core.mbo_on) {
        ctl_abort(0);
        close_files();
        back_to_command_level();
        core.mbo_on = 0;
        if (!linked) return;
        // A pending NCNC replaces the standby line and is cleared, so it goes out once.
        if (mbo.ncnc_due) {
            mbo.ncnc_due = 0;
            a_send(ID_NEVER, "\nNCNC");
        } else {
            a_send(ID_NEVER, settings.mars ? "\nPlease Wait...\n" : "\nPlease Standby...\n");
        }
    } else {
        core.mbo_on = 1;
        if (!linked) return;
        if (core.session_state != SS_SBY) {
            std::string text = settings.mars ? "\n.HUB On " : "\n.MBO On ";
            a_send(ID_NEVER, (text + words.over_word).c_str());
        } else {
            a_send(ID_NEVER,
                   settings.mars ? "\n.HUB On - Please Login+?" : "\n.MBO On - Please Login+?");
        }
        // The caller gets housekeeping's full login time, counted from this switch.
        tmr.prompt_time = core.now;
    }
}
