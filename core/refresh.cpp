// The screen-refresh flags.
#include "core/refresh.h"

refresh_state redraw;

void refresh_reset() {
    redraw = refresh_state{};
}
