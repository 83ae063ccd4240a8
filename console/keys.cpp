// Routing of the operator's keys, the function keys, the Tab menu, the help
// window and the mailbox switch.
#include "console/keys.h"

#include "console/external.h"
#include "console/layout.h"
#include "console/window.h"
#include "controller/ctl.h"
#include "core/fatal.h"
#include "core/kbd_line.h"
#include "core/settings.h"
#include "core/state.h"
#include "core/timers.h"
#include "logs/eventlog.h"
#include "logs/log.h"
#include "logs/printer.h"
#include "platform/clock.h"
#include "platform/dosfile.h"
#include "platform/keyboard.h"
#include "platform/process.h"
#include "platform/terminal.h"
#include "session/a_send.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int16_t ESC = 0x1B;
constexpr int64_t menu_timeout_s = 60;

// A wait that ended without a key counts as Esc.
uint16_t read_key() {
    uint16_t key = kbd_read();
    return key ? key : static_cast<uint16_t>(K_ESC);
}

// Opens a pop-up; false when another one is open and nothing was opened.
bool open_popup(int16_t l, int16_t t, int16_t r, int16_t b) {
    window* before = wcurrent();
    wpopup(l, t, r, b);
    return wcurrent() != before;
}

// Waits up to `seconds` for a key, keeping `now` current. False on time-out.
bool wait_key(int64_t seconds) {
    const int64_t start = clock_wall();
    term_render();
    while (!kbd_hit()) {
        if (end_signal_pending()) return true; // the read returns at once
        core.now = clock_wall();
        if (core.now - start > seconds) return false;
        clock_get().idle_wait(100);
    }
    return true;
}

void close_transfer(FILE*& fp) {
    if (!fp) return;
    std::fclose(fp);
    fp = nullptr;
    ctl_abort(1);
    if (core.session_state != SS_SBY) core.session_state = SS_OPN;
}

// Keyboard-to-channel mode: ESC cancels transfers first; text and backspace
// go to the line editor.
void channel_key(int16_t ch) {
    if (ch == ESC) {
        core.fwd_request = core.fwd_call = core.fwd_active = 0;
        if (core.send_fp) con.send_fp_is_operator = 0;
        close_transfer(core.send_fp);
        close_transfer(core.xmit_fp);
    }
    if (ch > 0x09 || ch == '\b') kbd_putc(ch, 1);
}

void view_file(const char* name) {
    std::string cmd = settings.norton ? "E +9999 " : "E ";
    run_command((cmd + name).c_str());
}

void carrier_test() {
    ctl_puts("\033R\002");
    term_render();
    while (!kbd_hit() && !end_signal_pending()) {
        ctl_poll();
        clock_get().idle_wait(10);
    }
    kbd_read();
    ctl_puts("\033A");
}

void clear_windows() {
    wselect(con.chan_wdo);
    wclear();
    wselect(con.kbd_wdo);
    wclear();
}

const char* const menu_lines[] = {
    " A - ARQ Monitor",
    " B - ARQ Break",
    " C - ARQ Call...",
    " D - ARQ Autoforward...",
    " E - End Link",
    " F - Change Remote Call...",
    nullptr, // G: by personality
    " H - Additional Help...",
    " I - Identify",
    " J - Read Event Log",
    " K - Keyboard/Mailbox",
    " L - Read Log",
    " M - Message Manager",
    " N - New Page",
    " P - Printer On/Off",
    " Q - Quit...",
    " R - Channel Reset",
    " S - Send File...",
    " T - Carrier Test",
    " W - Clear Windows",
    " Z - MERVOX Logout",
};

void show_menu() {
    for (const char* line : menu_lines) {
        if (!line) line = settings.mars ? " G - Zulu/Local Time" : " G - GMT/Local Time";
        wputs(wcurrent(), line);
        wputs(wcurrent(), "\r\n");
    }
    wputs(wcurrent(), " Selection: ");
}

} // namespace

void kbd_dispatch() {
    const uint16_t key = read_key();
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
    if (core.console_mode == CM_CHANNEL && ch > ' ' &&
        (core.monitoring || (lnk.link_status == LS_SBY && lnk.sending == 0)))
        set_kbd_msgmgr();
    if (ch == 0) return;
    switch (core.console_mode) {
    case CM_MSGMGR: break; // the message manager's command line is not built yet: dropped
    case CM_CHANNEL: channel_key(ch); break;
    case CM_LOCAL: ctl_local_key(ch); break;
    default: break;
    }
}

void key_f9() {
    con.fwd_dialled = 0;
    if (lnk.link_mode == LM_ARQ) {
        ctl_putc(0x03);
    } else {
        ctl_putc(0x02);
        con.status_dirty = 1;
        core.mbo_on = 0;
    }
    if (core.console_mode != CM_CHANNEL) set_kbd_channel();
}

void key_f10() {
    if (lnk.link_mode == LM_ARQ)
        kbd_puts("+?");
    else
        ctl_putc(0x04);
    if (core.console_mode != CM_CHANNEL) set_kbd_channel();
}

void tab_menu() {
    const bool opened = open_popup(52, 1, 80, 24);
    if (opened) show_menu();
    if (!wait_key(menu_timeout_s)) {
        if (opened) wclose();
        return;
    }
    const uint16_t key = read_key();
    if (opened) wclose();
    con.status_dirty = con.printer_dirty = lnk.link_changed = 1;
    const int c = std::toupper(key & 0xFF);
    switch (c) {
    case 'A':
        core.mbo_on = 0;
        core.monitoring = 1;
        ctl_puts("\033A\006");
        break;
    case 'B':
        if (lnk.sending == 0 && lnk.link_mode == LM_ARQ) ctl_putc(0x03);
        break;
    case 'C': break; // the call dialog: arq_call, not yet in this program
    case 'D': break; // the autoforward call: arq_call or fwd_request, not yet in this program
    case 'E':
        if (core.monitoring) {
            core.monitoring = 0;
            lnk.link_changed = 0;
            kbd_putc(ESC, 0);
            ctl_puts("\033A");
        } else {
            kbd_putc(0x04, 0);
        }
        break;
    case 'F': break; // call_dialog, not yet in this program
    case 'G':
        tmr.local_clock = tmr.local_clock ? 0 : 1;
        tmr.clock_redraw = 1;
        break;
    case 'H': help_window(); return;
    case 'I': break; // identify, not yet in this program
    case 'J':
        if (!evl.evt_fp) {
            notice("No Event Log File in Use");
            return;
        }
        eventlog_close();
        view_file("EVENTLOG.VRD");
        eventlog_open();
        break;
    case 'K': toggle_mailbox(); break;
    case 'L':
        if (!logs.log_fp) {
            notice("No Log File in Use");
            return;
        }
        log_close();
        view_file(settings.alog);
        log_open();
        break;
    case 'M': set_kbd_msgmgr(); return;
    case 'N': printer_putc('\f'); break;
    case 'P': settings.prtlog = settings.prtlog == 2 ? 1 : 2; break;
    case 'Q': end_program(); return;
    case 'R':
        ctl_init();
        core.monitoring = 0;
        break;
    case 'S': break; // send_file_dialog, not yet in this program
    case 'T': carrier_test(); break;
    case 'W': clear_windows(); break;
    case 'Z': break; // identify and the logout text, not yet in this program
    case '{': core.console_mode = CM_LOCAL; break;
    case '}': core.console_mode = CM_CHANNEL; break;
    default: break;
    }
    if (core.console_mode != CM_CHANNEL && core.console_mode != CM_LOCAL) set_kbd_channel();
}

void help_window() {
    const bool opened = open_popup(1, 1, 80, 24);
    if (FILE* fp = dos_fopen_nocase("HELPWDO.", "r")) {
        char piece[78];
        while (std::fgets(piece, sizeof piece, fp)) {
            wputs(wcurrent(), piece);
            // A piece cut from a longer line goes on below rather than over itself.
            const size_t n = std::strlen(piece);
            wputs(wcurrent(), n > 0 && piece[n - 1] == '\n' ? "\r" : "\r\n");
        }
        std::fclose(fp);
    } else {
        wputs(wcurrent(), "Help file not found.\r\nPress any key to continue...\r\n");
    }
    term_render();
    kbd_read();
    if (opened) wclose();
}

void toggle_mailbox() {
    if (core.monitoring) {
        ctl_puts("\033A");
        core.monitoring = 0;
    }
    con.status_dirty = lnk.link_changed = 1;
    if (core.fwd_active || core.fwd_call) {
        core.fwd_active = core.fwd_call = 0;
        core.mbo_on = 0;
        ctl_abort(0);
        a_send(ID_NEVER, "\nCNCN +?");
        // The session's open files are closed here once the command interpreter exists.
        return;
    }
    if (lnk.link_status == LS_PHA) {
        scr.put(0x07);
        return;
    }
    kbd_putc(0x03, 0);
    const bool linked = lnk.link_mode == LM_ARQ && lnk.link_status != LS_SBY;
    if (core.mbo_on) {
        ctl_abort(0);
        // The session's open files are closed here once the command interpreter exists.
        if (core.session_state != SS_SBY) core.session_state = SS_OPN;
        core.mbo_on = 0;
        if (!linked) return;
        if (con.ncnc_due) {
            con.ncnc_due = 0;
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
        tmr.prompt_time = core.now;
    }
}
