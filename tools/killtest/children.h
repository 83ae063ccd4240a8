// The child processes of a kill or soak run: an emulator on pipes (its
// standard input and output), a mailbox on a pseudo-terminal of 80 x 25, and
// one poll that collects what all of them print.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

struct child {
    pid_t pid = -1;
    int in = -1;        // to the child: its standard input or its terminal
    int out = -1;       // from the child
    std::string text;   // what it printed (with `keep`, only the last bytes)
    size_t keep = 0;    // 0: everything
    size_t dropped = 0; // bytes of text dropped at the front (keep)
};

// Starts argv[0] in `dir` with the environment plus `env` ("K=V"), on pipes
// (`pty` false) or a pseudo-terminal. False when it could not be started.
bool spawn(child& c, const std::vector<std::string>& argv, const std::vector<std::string>& env,
           const std::string& dir, bool pty);
// Writes bytes to the child (dropped when it is gone).
void send(child& c, const std::string& bytes);
// Reads what the children have printed, waiting up to `ms` for the first
// byte. Marks a child whose output ended (out = -1).
void collect(const std::vector<child*>& cs, int ms);
// Sends `sig` and waits up to `ms` for the end; the exit status as the shell
// shows it (128 + signal), -1 when it did not end.
int stop_child(child& c, int sig, int ms);
// Whether the process still runs; one that ended by itself is reaped, its
// status (as the shell shows it) in `status`.
bool running(child& c, int* status = nullptr);
