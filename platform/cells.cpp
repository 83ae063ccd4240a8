// The cell buffer of the text screen.
#include "platform/cells.h"

cell_screen scr;

void cell_screen::reset() {
    *this = cell_screen{};
}

void cell_screen::set_rect(int l, int t, int r, int b) {
    // The bottom may be row 26, the spare row outside `cells`; a rectangle that is inverted or
    // leaves the screen leaves every field unchanged.
    if (l < 1 || t < 1 || r > scr_cols || b > scr_rows + 1 || l > r || t > b) return;
    left = static_cast<int16_t>(l);
    top = static_cast<int16_t>(t);
    right = static_cast<int16_t>(r);
    bottom = static_cast<int16_t>(b);
    x = y = 1;
    ++changes;
}

void cell_screen::gotoxy(int cx, int cy) {
    if (cx < 1 || cy < 1 || cx > right - left + 1 || cy > bottom - top + 1) return;
    x = static_cast<int16_t>(cx);
    y = static_cast<int16_t>(cy);
    ++changes;
}

void cell_screen::set_fore(int fore) {
    // Keeps the background bits and takes bits 0-3 and the blink bit from `fore`: attr 0x17 with
    // set_fore(0x81) gives 0x10 | 0x81 = 0x91.
    attr = static_cast<uint8_t>((attr & 0x70) | (fore & 0x8F));
}
void cell_screen::set_back(int back) {
    // Keeps text colour and blink; only the low three bits of `back` count.
    attr = static_cast<uint8_t>((attr & 0x8F) | ((back << 4) & 0x70));
}

void cell_screen::scroll_up() {
    // Row 26 has no cells, so a rectangle ending there scrolls only through row 25; each row takes
    // the one below, and the last is blanked in the current attribute.
    int last = bottom > scr_rows ? scr_rows : bottom;
    for (int row = top; row <= last; ++row)
        for (int col = left; col <= right; ++col)
            cells[row - 1][col - 1] = row < last ? cells[row][col - 1] : cell{' ', attr};
    ++changes;
}

void cell_screen::put(uint8_t c) {
    int height = bottom - top + 1;
    int width = right - left + 1;
    switch (c) {
    case 7: ++bells; return;
    case 8:
        if (x > 1) --x;
        ++changes;
        return;
    case '\r':
        x = 1;
        ++changes;
        return;
    case '\n': break;
    default:
        // On the spare row the glyph is not stored, but the cursor still advances.
        if (int row = screen_y(); row <= scr_rows) cells[row - 1][screen_x() - 1] = cell{c, attr};
        if (++x <= width) {
            ++changes;
            return;
        }
        // Past the right edge the cursor wraps to column 1 and falls through to the line feed
        // below.
        x = 1;
        break;
    }
    // A line feed below the bottom scrolls and keeps the cursor on the last row.
    if (++y > height) {
        scroll_up();
        y = static_cast<int16_t>(height);
    }
    ++changes;
}

void cell_screen::puts(const char* s) {
    if (!s) return;
    while (*s) put(static_cast<uint8_t>(*s++));
}

void cell_screen::clear() {
    int last = bottom > scr_rows ? scr_rows : bottom;
    for (int row = top; row <= last; ++row)
        for (int col = left; col <= right; ++col) cells[row - 1][col - 1] = cell{' ', attr};
    x = y = 1;
    ++changes;
}

void cell_screen::clear_eol() {
    int row = screen_y();
    if (row > scr_rows) return;
    for (int col = screen_x(); col <= right; ++col) cells[row - 1][col - 1] = cell{' ', attr};
    ++changes;
}

void cell_screen::get_rect(int l, int t, int r, int b, cell* out) const {
    for (int row = t; row <= b; ++row)
        for (int col = l; col <= r; ++col) {
            // Cells off the screen read as default blanks, so `out` needs room for every cell of
            // the rectangle.
            bool in = row >= 1 && row <= scr_rows && col >= 1 && col <= scr_cols;
            *out++ = in ? cells[row - 1][col - 1] : cell{};
        }
}

void cell_screen::put_rect(int l, int t, int r, int b, const cell* in) {
    // `in` advances for skipped cells too, keeping the layout that get_rect writes.
    for (int row = t; row <= b; ++row)
        for (int col = l; col <= r; ++col, ++in)
            if (row >= 1 && row <= scr_rows && col >= 1 && col <= scr_cols)
                cells[row - 1][col - 1] = *in;
    ++changes;
}

std::string cell_screen::row_text(int row) const {
    std::string s;
    for (int col = 0; col < scr_cols; ++col) s += static_cast<char>(cells[row - 1][col].ch);
    return s;
}
