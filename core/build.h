// What differs between the four programs: the version, the per-build setting
// defaults, the bulletin rule of the forwarding dialogue and the driver.
#pragma once
#include <cstdint>

struct ctl_driver;

struct build_info {
    const char* program; // "hfmbx-pk232"
    const char* version; // "2.09" or "2.08"
    int16_t amtrate;     // per-build setting defaults
    int16_t aab;
    int16_t amtortimeout;
    int16_t lowercase;
    int16_t amt_d;
    int16_t amt_f;
    bool bulletins_registered_only; // bulletins offered only to registered mailboxes
    const ctl_driver* driver;       // null: runs as with no controller attached
};

// The record of the running program; set once in hfmbx_main (tests may swap it).
extern const build_info* build;

extern const build_info build_pk232;
extern const build_info build_pci3000;
extern const build_info build_esc;
extern const build_info build_word;
