// The "Next Message" field of the status area.
#include "store/next_number.h"

#include "core/refresh.h"
#include "store/store_state.h"

void show_next_number(int32_t last) {
    // After the top of the range there is no next number: 0 shows "none".
    const int32_t next = last < INT32_MAX ? last + 1 : 0;
    store.shown_next = next;
    redraw.next_number = next;
    redraw.next_dirty = 1;
}
