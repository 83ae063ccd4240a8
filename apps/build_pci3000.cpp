// Build record of hfmbx-pci3000.
#include "controller/pci3000/pci3000.h"
#include "core/build.h"

// Settings record for the hfmbx-pci3000 program: its name, version, amt figures and bulletin rule,
// with the PCI3000 controller driver.
const build_info build_pci3000 = {
    .program = "hfmbx-pci3000",
    .version = "2.09",
    .amtrate = 0,
    .aab = 1,
    .amtortimeout = 90,
    .lowercase = 0,
    .amt_d = 3,
    .amt_f = 0,
    .bulletins_registered_only = false,
    .driver = &pci3000_driver,
};
