// The "Next Message" field of the status area.
#include "store/next_number.h"

#include "core/refresh.h"
#include "store/store_state.h"

void show_next_number(int32_t last) {
    store.shown_next = last + 1;
    redraw.next_number = last + 1;
    redraw.next_dirty = 1;
}
