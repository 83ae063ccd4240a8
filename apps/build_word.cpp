// Build record of hfmbx-word.
#include "controller/word/word.h"
#include "core/build.h"

// Settings record for the hfmbx-word program: its name, version, amt figures and bulletin rule,
// with the WORD controller driver.
const build_info build_word = {
    .program = "hfmbx-word",
    .version = "2.08",
    .amtrate = 0,
    .aab = 1,
    .amtortimeout = 90,
    .lowercase = 1,
    .amt_d = 4,
    .amt_f = 1,
    .bulletins_registered_only = true,
    .driver = &word_driver,
};
