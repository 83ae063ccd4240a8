// What the main loop of every emulator runs on: a monotonic clock in
// milliseconds; SIGTERM, SIGINT and SIGHUP, which end the loop (SIGPIPE is
// ignored); and the wait for the mailbox's bytes and the operator's lines,
// which also notices when the emulator has no one left to serve.
#pragma once
#include "emu_pty.h"
#include "operator_lines.h"

#include <cstdint>
#include <string>

int64_t mono_ms();
// Installs the handlers (before the device is made, so that a stop at any
// moment removes it); stop_requested() is true once one of the signals came.
void catch_stop_signals();
bool stop_requested();

// Waits up to `ms` for bytes from the mailbox, which it puts in `got`, or
// for standard input, which it reads into `lines`. False when the emulator
// is to end because nothing it does can reach anyone any more: whoever reads
// its standard output went away (a pipe without a reader, a terminal hung
// up: its starter ended), or the pseudo-terminal failed; `why` says which.
// Never returns at once again for a descriptor that stays at its end or in
// error: standard input at its end is no longer watched.
bool wait_input(emu_pty& pty, operator_lines& lines, int ms, std::string& got, const char*& why);
