// Text windows over the cell buffer.
#include "console/window.h"

#include "core/settings.h"
#include "platform/keyboard.h"

#include <cstring>

namespace {
// The only record of the current window; only wcreate, wselect, wfree, wclose and windows_reset
// change it.
window* cur_wdo = nullptr;

// Stores the screen cursor in the outgoing window, so that activate can put it back when that
// window is selected again.
void remember_cursor() {
    if (!cur_wdo) return;
    cur_wdo->cur_x = scr.x;
    cur_wdo->cur_y = scr.y;
}

void activate(window* w) {
    scr.set_rect(w->left, w->top, w->right, w->bottom);
    scr.gotoxy(w->cur_x, w->cur_y);
}
} // namespace

window* wcurrent() {
    return cur_wdo;
}

// Saves the old window's cursor, clears the new rectangle in the colour in force and makes the new
// window current. The caller owns the window.
window* wcreate(int16_t left, int16_t top, int16_t right, int16_t bottom, int16_t x, int16_t y) {
    window* w = new window;
    w->left = left;
    w->top = top;
    w->right = right;
    w->bottom = bottom;
    w->cur_x = x;
    w->cur_y = y;
    remember_cursor();
    scr.set_rect(left, top, right, bottom);
    scr.clear();
    scr.gotoxy(x, y);
    cur_wdo = w;
    return w;
}

void wfree(window* w) {
    // Forgetting the pointer keeps later wselect and remember_cursor calls from writing into the
    // deleted window.
    if (w == cur_wdo) cur_wdo = nullptr;
    delete w;
}

void wselect(window* w) {
    // A null window, or the one already current, changes nothing, so the cursor is neither saved
    // nor moved.
    if (!w || w == cur_wdo) return;
    remember_cursor();
    cur_wdo = w;
    activate(w);
}

void wcolor(int16_t cls, int16_t blink) {
    int16_t fore, back;
    switch (cls) {
    case WC_STATUS:
        fore = settings.statfore;
        back = settings.statback;
        break;
    case WC_WINDOW:
        fore = settings.wdofore;
        back = settings.wdoback;
        break;
    case WC_POPUP:
        fore = settings.popfore;
        back = settings.popback;
        break;
    default: return;
    }
    // The & 0x8F keeps the low four bits and bit 7. Example: fore 14 with blink gives 142, and a
    // setting of 142 blinks even with blink 0.
    scr.set_fore((fore & 0x8F) | (blink ? 128 : 0)); // a setting of 128 and up blinks too
    scr.set_back(back);
}

void wborder() {
    window* w = cur_wdo;
    if (!w) return;
    int width = w->right - w->left + 1;
    int height = w->bottom - w->top + 1;
    // One spare row below, so that the bottom-right corner does not scroll.
    scr.set_rect(w->left, w->top, w->right, w->bottom + 1);
    for (int row = 1; row <= height; ++row) {
        scr.gotoxy(1, row);
        // The first and last rows get an end cell at each side with line cells between. Middle
        // rows get only the two side cells, and a window one column wide gets just one.
        if (row == 1 || row == height) {
            scr.put(row == 1 ? 0xDA : 0xC0);
            for (int i = 0; i < width - 2; ++i) scr.put(0xC4);
            if (width > 1) scr.put(row == 1 ? 0xBF : 0xD9);
        } else {
            scr.put(0xB3);
            if (width > 1) {
                scr.gotoxy(width, row);
                scr.put(0xB3);
            }
        }
    }
    // The active rectangle shrinks to the inside, so later output cannot overwrite the border.
    scr.set_rect(w->left + 1, w->top + 1, w->right - 1, w->bottom - 1);
}

void wpopup(int16_t left, int16_t top, int16_t right, int16_t bottom) {
    // Only one pop-up at a time: while a pop-up is current, another request is ignored.
    if (cur_wdo && cur_wdo->is_popup()) return;
    // Edges computed from a text length may run off the screen.
    if (right > scr_cols) right = scr_cols;
    if (bottom > scr_rows) bottom = scr_rows;
    // Example: right 95 is clipped to 80. A left or top below 1, or an empty rectangle, opens
    // nothing.
    if (left < 1 || top < 1 || left > right || top > bottom) return;
    // The cells are taken before wcreate clears them. A non-empty saved vector is what marks the
    // window as a pop-up.
    std::vector<cell> saved(static_cast<size_t>((right - left + 1) * (bottom - top + 1)));
    scr.get_rect(left, top, right, bottom, saved.data());
    window* prev = cur_wdo;
    window* w = wcreate(left, top, right, bottom, 1, 1);
    w->saved = std::move(saved);
    w->prev = prev;
    // The second clear paints the pop-up colour, since wcreate cleared in the previous colour.
    wcolor(WC_POPUP, 0);
    scr.clear();
    wborder();
}

void wclose() {
    window* w = cur_wdo;
    // Only pop-ups close this way; ordinary windows are freed with wfree.
    if (!w || !w->is_popup()) return;
    wcolor(WC_WINDOW, 0);
    scr.put_rect(w->left, w->top, w->right, w->bottom, w->saved.data());
    window* prev = w->prev;
    delete w;
    cur_wdo = prev;
    // activate is used rather than wselect, so the deleted pop-up's cursor is never stored.
    if (prev) activate(prev);
}

void wputc(window* w, int16_t ch) {
    // Carriage returns are dropped and a newline is sent as CR then LF, so "\r\n" and "\n" give
    // the same break.
    if (ch == '\r') return;
    wselect(w);
    if (ch == '\n') scr.put('\r');
    scr.put(static_cast<uint8_t>(ch));
}

void wputs(window* w, const char* text) {
    wselect(w);
    scr.puts(text);
}

int16_t wedit(char* buf, int16_t max) {
    // Shows the default text and returns to the line's start. The first typed character clears the
    // rest of the line and replaces the default; Enter straight away returns 0 and leaves the
    // default in buf.
    scr.puts(buf);
    scr.put('\r');
    int16_t n = 0;
    while (n < max) {
        uint16_t key = kbd_read();
        uint8_t c = static_cast<uint8_t>(key & 0xFF);
        if (key == 0 || c == 0x1B) return -1;
        if (c == '\r') return n;
        if (c == 0) continue; // an extended key has no character
        scr.put(c);           // the echo
        // Backspace at n 0 removes nothing from buf.
        if (c == '\b') {
            if (n > 0) {
                scr.puts(" \b");
                buf[--n] = '\0';
            }
            continue;
        }
        if (n == 0) scr.clear_eol();
        buf[n++] = static_cast<char>(c);
        buf[n] = '\0';
    }
    // Once max characters are typed, it returns without waiting for Enter.
    return max;
}

void wgoto(int16_t x, int16_t y) {
    scr.gotoxy(x, y);
}
int16_t wherex() {
    return scr.x;
}
int16_t wherey() {
    return scr.y;
}

void wputs_at(window* w, int16_t x, int16_t y, const char* text) {
    wselect(w);
    scr.gotoxy(x, y);
    scr.puts(text);
}

void wclear() {
    scr.clear();
}
void wclreol() {
    scr.clear_eol();
}

void windows_reset() {
    // Pop-ups still open belong to nobody else.
    while (cur_wdo && cur_wdo->is_popup()) {
        window* prev = cur_wdo->prev;
        delete cur_wdo;
        cur_wdo = prev;
    }
    cur_wdo = nullptr;
    scr.reset();
}
