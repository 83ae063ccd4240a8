// The orderly end of the program: Tab menu Quit and the end on a signal.
#pragma once

// Tab menu Q: asks for confirmation; returns only when not confirmed.
void end_program();
// The closing steps of a confirmed end (also on SIGTERM/SIGHUP): controller
// shut down, event log closed, the controller given two seconds, user
// register and every file closed (program-end hooks), quit_requested set.
// `popup_open` (the "Closing" pop-up) is closed before the terminal goes.
struct window;
void close_program(window* popup_open = nullptr);
