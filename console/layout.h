// The console screen: the frame with the status line (row 1) and the title
// line of the keyboard window (row 21), the channel window (rows 2-20) and
// the keyboard window (rows 22-25); the status fields follow the program's
// state through refresh flags.
#pragma once
#include "console/window.h"

#include <cstdint>

struct console_state {
    window* frame_wdo = nullptr;         // 1, 1, 80, 25: status and title lines
    window* chan_wdo = nullptr;          // 1, 2, 80, 20: channel text
    window* kbd_wdo = nullptr;           // 1, 22, 80, 25: operator typing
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
