// The nightly update: scrub and archive the message store, renew the logs,
// run UPDATE.BAT and restart the program.
#pragma once

// From the main loop once update_due is set and no ARQ link is up:
// suspend_io, and when it agrees, the maintenance and the restart.
void nightly_update();
