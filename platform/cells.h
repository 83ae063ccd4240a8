// The 80 x 25 text screen as a buffer of cells: a character of the PC
// character set and an attribute per cell. It owns the active rectangle, the
// cursor, writing with wrap and scroll, clearing and the copy of rectangles.
// Nothing here touches the terminal: the renderer (platform/terminal.h) draws
// what changed, and tests read the cells directly.
#pragma once
#include <cstdint>
#include <string>

struct cell {
    uint8_t ch = ' ';
    uint8_t attr = 0x07;
    bool operator==(const cell&) const = default;
};

constexpr int scr_cols = 80;
constexpr int scr_rows = 25;

// Attribute byte: bits 0-3 text colour, 4-6 background, 7 blink (PC layout).
constexpr uint8_t attr_of(int fore, int back, int blink = 0) {
    return static_cast<uint8_t>((fore & 0x0F) | ((back & 0x07) << 4) | (blink ? 0x80 : 0));
}

struct cell_screen {
    cell cells[scr_rows][scr_cols];
    // Active rectangle in screen coordinates counted from 1. The bottom may
    // lie one row below the screen (row 26): a spare row where nothing shows,
    // so that a box can end in the bottom-right cell without scrolling.
    int16_t left = 1, top = 1, right = scr_cols, bottom = scr_rows;
    int16_t x = 1, y = 1; // cursor, relative to the active rectangle
    uint8_t attr = 0x07;  // attribute of what is written next
    uint32_t changes = 0; // bumped by every change of a cell or the cursor
    int16_t bells = 0;    // BEL characters written and not yet rung

    void reset();
    // Makes a rectangle active (ignored when it does not fit) and puts the
    // cursor at its top left.
    void set_rect(int l, int t, int r, int b);
    // Cursor inside the active rectangle; ignored when outside it.
    void gotoxy(int cx, int cy);
    void set_fore(int fore); // bits 0-3 and blink (128) as the PC gives them
    void set_back(int back);
    // Writes one character: BEL rings, BS moves left without erasing, CR
    // goes to column 1, LF down a line; every other byte shows its glyph.
    // Output continues on the next line at the right edge and scrolls the
    // rectangle at its bottom.
    void put(uint8_t c);
    void puts(const char* s);
    void clear();     // the active rectangle in the current attribute; cursor 1,1
    void clear_eol(); // from the cursor to the right edge of the rectangle
    void scroll_up();
    // Copies of rectangles in screen coordinates, row by row.
    void get_rect(int l, int t, int r, int b, cell* out) const;
    void put_rect(int l, int t, int r, int b, const cell* in);

    // The cursor in screen coordinates (for the renderer).
    int screen_x() const { return left + x - 1; }
    int screen_y() const { return top + y - 1; }
    // Tests: the characters of a screen row (1-25) as PC bytes, and a cell.
    std::string row_text(int row) const;
    const cell& at(int col, int row) const { return cells[row - 1][col - 1]; }
};

// The one screen of the program.
extern cell_screen scr;
