// The kill run: a mailbox (N0CALL) whose callers file and read messages,
// a partner mailbox (N1XYZ) that forwards to it and takes its traffic, and
// the nightly update started by the operator's UPDATE, killed with SIGKILL
// at random moments and started again; after every start the store must
// hold what the callers and the partner were told (see store_check.h).
#pragma once
#include <cstdint>
#include <string>

struct kill_options {
    std::string build; // the build folder
    std::string work;  // where the stations go (made when missing)
    int kills = 10;
    uint64_t seed = 1;
    int rate = 10;         // the stations' clock, times real time
    int max_gap_ms = 5000; // a kill comes 0..this after the mailbox is ready
    bool verbose = false;
};

// Runs the kills; prints the figures. 0 when every check held, 1 when one
// broke (what to look at is printed, the stations are kept), 2 when the run
// could not start.
int kill_run(const kill_options& o);
