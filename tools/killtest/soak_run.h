// The soak run: one mailbox, caller sessions back to back with line noise
// (garbage lines, mangled commands, links lost halfway), its resident
// memory and open descriptors measured from session 100 to the end, then
// its CPU time over a quiet spell on a real-time clock.
#pragma once
#include <cstdint>
#include <string>

struct soak_options {
    std::string build;
    std::string work;
    int sessions = 100;
    uint64_t seed = 1;
    int rate = 20;
    int idle_seconds = 30;  // the quiet spell measured at the end
    bool any_bytes = false; // noise of any byte, not only the teleprinter's characters
    bool verbose = false;
};

// Runs the sessions and prints the figures. 0 when the memory grew less than
// 1 MiB from session 100 on, the descriptors stayed as they were and the idle
// mailbox took under 0.1% of a core; 1 otherwise; 2 when it could not start.
int soak_run(const soak_options& o);
