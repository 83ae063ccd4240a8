// What differs between the four programs: the version, the per-build setting
// defaults, the bulletin rule of the forwarding dialogue and the driver.
#pragma once
#include <cstdint>

struct ctl_driver;

struct build_info {
    const char* program = nullptr; // "hfmbx-pk232"
    const char* version = nullptr; // "2.09" or "2.08"
    int16_t amtrate = 0;           // per-build setting defaults
    int16_t aab = 0;
    int16_t amtortimeout = 0;
    int16_t lowercase = 0;
    int16_t amt_d = 0;
    int16_t amt_f = 0;
    bool bulletins_registered_only = false; // bulletins offered only to registered mailboxes
    const ctl_driver* driver = nullptr;     // null: runs as with no controller attached
};

// The record of the running program; set once in hfmbx_main (tests may swap it).
extern const build_info* build;

extern const build_info build_pk232;
extern const build_info build_pci3000;
extern const build_info build_esc;
extern const build_info build_word;
extern const build_info build_tcp;
