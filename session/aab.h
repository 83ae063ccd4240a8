// The answerback wait: after the who-are-you request (0x0F passing the
// controller) the mailbox waits for the caller's answerback, logs the caller
// in from a registered call sign in it, or gives the sign-on when none comes.
#pragma once
#include <cstdint>

// Stops the wait (the retry count is kept).
void aab_reset();
// Starts the wait from its settling phase. Installed as the controller's
// hook: every 0x0F passing ctl_putc calls it.
void aab_start();
// Non-zero while the wait runs (settling, counting or expired).
int16_t aab_active();
// Every main-loop pass: the phases of the wait, the sign-on when it expires
// before a login, the who-are-you repetitions during a session.
void aab_tick();
// A line received while the wait runs before a login (upper case).
void aab_reply(const char* line);
// A line received while the wait runs during a session (upper case).
void aab_confirm(const char* line);
// Looks for a registered call sign among the fields of a line that ends a
// turn ("+?"). 0: no "+?"; 1: found, copied to `out` (8 bytes); -1: none.
int16_t aab_scan(const char* line, char* out);
// One more who-are-you request, or "No AAB" when the repetitions are used up.
void aab_retry();
