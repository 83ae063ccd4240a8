// How the program warns, stops and restarts: notices, fatal errors, the error
// log with its restart, and the orderly end.
#pragma once
#include <cstdint>
#include <string>

// Operator notice: bell and a two-second pop-up.
void notice(const char* text);
// Unrecoverable condition: controller shut down, message, exit status 1.
[[noreturn]] void fatal_error(const char* text);
// Out of memory (kind 0); any other kind returns at once.
void fatal_system_error(int16_t kind);
// Records an internal inconsistency in ERRLOG and restarts the program.
// Returns only in tests (a fake process that does not replace the program).
void err_log(const char* text);

// The ERRLOG line for `text` at time `t`: date text, two blanks, text, CR LF.
std::string errlog_line(int64_t t, const char* text);
