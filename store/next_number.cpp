// The "Next Message" field of the status area.
#include "store/next_number.h"

#include "store/store_state.h"

void show_next_number(int32_t last) {
    store.shown_next = last + 1;
}
