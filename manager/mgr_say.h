// The message manager's answers: lines in the keyboard window.
#pragma once

// Writes `text` into the keyboard window (nothing before the screen exists)
// and shows it.
void mgr_say(const char* text);
// The same, formatted as printf does.
void mgr_sayf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
