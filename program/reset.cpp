// The one reset of all program state.
#include "program/reset.h"

#include "channel/channel.h"
#include "console/layout.h"
#include "controller/ctl.h"
#include "core/refresh.h"
#include "core/settings.h"
#include "core/state.h"
#include "core/timers.h"
#include "forward/fwd_state.h"
#include "forward/fwdq.h"
#include "forward/transfer_state.h"
#include "logs/eventlog.h"
#include "logs/log.h"
#include "logs/printer.h"
#include "manager/mgr.h"
#include "platform/station_lock.h"
#include "session/mbo_state.h"
#include "session/users.h"
#include "store/store_state.h"

// Returns every subsystem to its start-up state by calling each one's reset in turn, settings
// first and the release of the station lock last. The controller hooks are replaced by a
// default-constructed record. The installed driver's own reset runs only when a driver is
// installed and supplies one; otherwise that step is skipped.
void reset_all() {
    settings_reset();
    core_reset();
    ctl_reset();
    ctl_hooks = ctl_hooks_rec{};
    if (const ctl_driver* d = ctl_installed(); d && d->reset) d->reset();
    refresh_reset();
    timers_reset();
    channel_reset();
    log_reset();
    eventlog_reset();
    printer_reset();
    console_reset();
    store_reset();
    users_reset();
    routing_reset();
    transfer_reset();
    forward_reset();
    mbo_reset();
    mgr_reset();
    station_unlock();
}
