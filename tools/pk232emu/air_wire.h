// The wire between two pk232emu processes on one simulated radio channel: a
// Unix stream socket at a path both are given. The first to start listens,
// the second connects; when one goes away the other waits for it again.
// Events travel as text lines, in order (emu.h says what they mean).
#pragma once
#include <string>
#include <vector>

struct air_wire {
    std::string path;
    int listen_fd = -1; // this side listens
    int fd = -1;        // the joined wire, -1 while alone
    std::string in;     // bytes read, not yet a whole line
    long long next_try_ms = 0;

    // Connects to `path`, or listens there when no one does. False with a
    // reason on standard error when neither works.
    bool open(const std::string& path);
    // Joins or rejoins, writes `out` (taking what went) and reads whole
    // lines into `lines`. False when the wire was lost in this step.
    bool step(long long now_ms, std::string& out, std::vector<std::string>& lines);
    bool joined() const { return fd >= 0; }
    void close();
};
