// The console screen: the frame with the status line (row 1) and the title
// line of the keyboard window (row 21), the channel window (rows 2-20) and
// the keyboard window (rows 22-25); the status fields follow the program's
// state through refresh flags.
#pragma once
#include "console/window.h"

#include <cstdint>

struct console_state {
    window* frame_wdo = nullptr; // 1, 1, 80, 25: status and title lines
    window* chan_wdo = nullptr;  // 1, 2, 80, 20: channel text
    window* kbd_wdo = nullptr;   // 1, 22, 80, 25: operator typing
    // Refresh flags: set by whoever changes a shown value, cleared by the
    // link watch after each status_update. (link_changed lives in `lnk`.)
    int16_t status_dirty = 1;  // mode word, session code, colon, remote call
    int16_t printer_dirty = 1; // printer field of row 21
    int16_t traffic_blink = 0; // the link fields blink while set
    int16_t printer_ok = 0;    // the printer is open (set by printer_open)
    // Operator flags of the keys and the Tab menu.
    int16_t fwd_dialled = 0;             // menu D placed a call: forward once the partner answers
    int16_t send_fp_is_operator = 0;     // send_fp came from the operator's Send File
    int16_t ncnc_due = 0;                // switching the mailbox off mid-link sends "\nNCNC"
    cell save_area[scr_rows * scr_cols]; // screen_save: one, saves do not nest
};
extern console_state con;

// Lays the screen out (start-up); the channel window is current afterwards.
void screen_setup();
// Redraws the status fields whose flag is set; leaves the flags alone and
// the keyboard window current.
void status_update();
// Switch the console mode to keyboard-to-channel (2) / message manager (1)
// with its title, and clear the keyboard window.
void set_kbd_channel();
void set_kbd_msgmgr();
// The whole screen, around full-screen output and external programs.
void screen_save();
void screen_restore();

// Windows freed, flags and screen back to the start-up state (tests).
void console_reset();
