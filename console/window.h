// Text windows: rectangles of the screen with a remembered cursor, exactly
// one of them current. All console output goes into the current window,
// continuing on the next line and scrolling inside it. Pop-ups save the
// cells beneath them and give them back when closed.
#pragma once
#include "platform/cells.h"

#include <cstdint>
#include <vector>

struct window {
    int16_t left = 1, top = 1, right = scr_cols, bottom = scr_rows; // borders included
    int16_t cur_x = 1, cur_y = 1; // cursor, remembered while another window is current
    std::vector<cell> saved;      // pop-up only: the cells it covers
    window* prev = nullptr;       // pop-up only: the window current before it
    bool is_popup() const { return !saved.empty(); }
};

// Colour classes.
enum colour_class : int16_t { WC_STATUS = 1, WC_WINDOW = 2, WC_POPUP = 3 };

window* wcreate(int16_t left, int16_t top, int16_t right, int16_t bottom, int16_t x, int16_t y);
void wfree(window* w);
void wselect(window* w);
void wcolor(int16_t cls, int16_t blink);
void wborder();
void wpopup(int16_t left, int16_t top, int16_t right, int16_t bottom);
void wclose();
void wputc(window* w, int16_t ch);
void wputs(window* w, const char* text);
// Line input with `buf` as the default text; `buf` holds at least max + 1
// bytes. Returns the number of characters typed, or -1 for Esc (and when the
// wait for a key ends without one).
int16_t wedit(char* buf, int16_t max);

// The current window (null before the first is created).
window* wcurrent();
// The cursor in the current window (counted from 1; ignored outside it).
void wgoto(int16_t x, int16_t y);
int16_t wherex();
int16_t wherey();
// Writes `text` at (x, y) of window `w`, which becomes current.
void wputs_at(window* w, int16_t x, int16_t y, const char* text);
// Clears the active rectangle of the current window / to the end of the line.
void wclear();
void wclreol();

// Back to no windows and a blank screen (tests).
void windows_reset();
