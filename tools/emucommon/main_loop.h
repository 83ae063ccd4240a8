// What the main loop of every emulator runs on: a monotonic clock in
// milliseconds; SIGTERM, SIGINT and SIGHUP, which end the loop (SIGPIPE is
// ignored); and the wait for the mailbox's bytes and the operator's lines.
#pragma once
#include "emu_pty.h"
#include "operator_lines.h"

#include <cstdint>

int64_t mono_ms();
// Installs the handlers; stop_requested() is true once one of the signals came.
void catch_stop_signals();
bool stop_requested();
// Waits up to `ms` for bytes from the mailbox or for standard input, and
// reads what standard input brought into `lines`. True when the mailbox's
// bytes are there to read.
bool wait_input(const emu_pty& pty, operator_lines& lines, int ms);
