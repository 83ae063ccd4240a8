// The CPU time a running process has used, read from /proc/PID/stat: for
// the tests and tools that check a program idles (or spins) as it should.
#pragma once
#include <sys/types.h>

// CPU seconds (user and system) the process has used so far; -1 when it
// cannot be read (no such process).
double cpu_seconds(pid_t pid);
