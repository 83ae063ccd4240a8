// The link watch, every main-loop pass after the controller poll.
#include "core/link_watch.h"

#include "console/layout.h"
#include "controller/ctl.h"

void link_watch() {
    status_update();
    con.status_dirty = 0;
    lnk.link_changed = 0;
    con.printer_dirty = 0;
}
