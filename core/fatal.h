// How any layer warns the operator, stops or restarts the program: notices,
// fatal errors, the error log with its restart, the suspend/resume pair
// around other programs and the alarm tone. Declared here at the bottom so
// that every layer may call them; implemented at the top (program/), where
// drawing, closing and restarting happen.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

// Operator notice: bell and a two-second pop-up. A pop-up already open
// (they do not nest) takes the text and is closed with the notice.
void notice(const char* text);
// Unrecoverable condition: controller shut down, every file closed (the user
// register compacted), then the text in a pop-up and a key; exit status 1.
[[noreturn]] void fatal_error(const char* text);
// Out of memory (kind 0); any other kind returns at once.
void fatal_system_error(int16_t kind);
// Makes every failed allocation the out-of-memory fatal system error.
void out_of_memory_setup();
// Records an internal inconsistency in ERRLOG and restarts the program.
// Returns only in tests (a fake process that does not replace the program).
void err_log(const char* text);

// Before another program runs or the update restart: refuses during an ARQ
// link (0), else commits the logs and the directory, closes the user
// register, drops the pending word and quiets the controller (1).
int16_t suspend_io();
// After a suspended program run that did not restart.
void resume_io();

// Operator alarm tone of `freq` hertz for `seconds` (the bell where the
// terminal has no speaker); the controller is kept polled while it sounds.
void speaker(int16_t freq, int16_t seconds);

// The ERRLOG line for `text` at time `t`: date text, two blanks, text, CR LF.
std::string errlog_line(int64_t t, const char* text);
