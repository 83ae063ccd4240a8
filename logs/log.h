// The traffic log: a transcript of the channel text as it scrolls (received
// and transmitted), printable characters and line ends, each line end as
// CR LF ("=" CR LF with LOGLF 1), a CR LF after every "+?". With PRTLOG 2 the
// same characters go to the printer.
#pragma once
#include <cstdint>
#include <cstdio>

struct log_state {
    FILE* log_fp = nullptr; // none when ALOG is NONE or the file did not open
    int16_t log_last = 0;   // previous character that reached the log
    int16_t told = 0;       // the operator was told that ALOG is refused
};
extern log_state logs;

// Opens ALOG for appending unless it is "NONE"; a failure leaves no log. A
// name that is not a plain file name of the station directory, or one of the
// station's own files, is refused (no log; the operator is told once).
void log_open();
// Closes the log (menu L, maintenance, the end of the program).
void log_close();
// One channel character; the drivers call it for every character that
// ctl_getc and ctl_get_echo hand out.
void log_putc(int16_t ch);

// Back to the start-up state (tests); closes an open log.
void log_reset();
