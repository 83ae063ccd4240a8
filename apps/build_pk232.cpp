// Build record of hfmbx-pk232.
#include "controller/pk232/pk232.h"
#include "core/build.h"

// Settings record for the hfmbx-pk232 program: its name, version, amt figures and bulletin rule,
// with the PK232 controller driver.
const build_info build_pk232 = {
    .program = "hfmbx-pk232",
    .version = "2.09",
    .amtrate = 2400,
    .aab = 0,
    .amtortimeout = 60,
    .lowercase = 0,
    .amt_d = 0,
    .amt_f = 0,
    .bulletins_registered_only = false,
    .driver = &pk232_driver,
};
