// The nightly update from the main loop.
#include "manager/update.h"

#include "core/fatal.h"
#include "manager/maintenance.h"

void nightly_update() {
    // The loop calls only without an ARQ link, so suspend_io agrees; should
    // it refuse, update_due stays set and the next pass tries again.
    if (suspend_io()) update_restart();
}
