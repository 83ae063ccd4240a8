// Build record of hfmbx-esc.
#include "controller/esc/esc.h"
#include "core/build.h"

// Settings record for the hfmbx-esc program: its name, version, amt figures and bulletin rule,
// with the ESC controller driver.
const build_info build_esc = {
    .program = "hfmbx-esc",
    .version = "2.08",
    .amtrate = 2400,
    .aab = 1,
    .amtortimeout = 90,
    .lowercase = 0,
    .amt_d = 0,
    .amt_f = 1,
    .bulletins_registered_only = true,
    .driver = &esc_driver,
};
