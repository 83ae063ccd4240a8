// The message list paged on the console for the operator.
#include "manager/list_console.h"

#include "console/layout.h"
#include "console/window.h"
#include "platform/keyboard.h"
#include "store/listing.h"
#include "store/search.h"

namespace {
constexpr int console_page = 23;
} // namespace

void list_console(uint16_t options, uint16_t mask, int32_t min_number, const char* text) {
    screen_save();
    window* w = con.frame_wdo;
    wcolor(WC_WINDOW, 0);
    wclear();
    // A search of its own: a session's walk stays where it is.
    mscb_search s;
    mscb* m = search_start(s, options, mask, min_number, text, true);
    if (!m) {
        wputs(w, "Not Found\r\nPress any key to return...\r\n");
        kbd_read();
        screen_restore();
        return;
    }
    int printed = 0;
    for (; m; m = search_next(s)) {
        if (m->size == 0) continue;
        wputs(w, list_line(*m));
        if (++printed % console_page) continue;
        wputs(w, "*** Press Q to quit or any key to continue...");
        int key = kbd_read();
        // 0: the wait ended (end signal); a function key has 0 only in its
        // low byte and goes on like any other key.
        if ((key & 0xFF) == 'q' || (key & 0xFF) == 'Q' || key == 0) {
            screen_restore();
            return;
        }
        wputs(w, "\r");
        wclreol();
    }
    wputs(w, "*** Press any key to return...");
    kbd_read();
    screen_restore();
}
