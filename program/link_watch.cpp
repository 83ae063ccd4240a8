// The link watch, every main-loop pass after the controller poll.
#include "program/link_watch.h"

#include "console/layout.h"
#include "controller/ctl.h"
#include "core/refresh.h"

void link_watch() {
    status_update();
    redraw.status_dirty = 0;
    lnk.link_changed = 0;
    redraw.printer_dirty = 0;
    redraw.next_dirty = 0;
}
