// Start-up and the main loop.
#pragma once

struct build_info;

// The program: start-up in its fixed order, then the main loop until the
// program ends. Never returns normally; the result is for the compiler.
int hfmbx_main(int argc, char** argv, const build_info& b);

// Start-up steps (directories, configuration, screen, files, controller,
// banner). Split from hfmbx_main so that scenario tests can run them.
void startup(const char* argv0);

// How long the loop waits after `idle_passes` passes in a row that moved
// nothing: 0 (no wait) after a busy pass.
int idle_wait_ms_after(int idle_passes);

// One pass of the main loop.
void main_pass();

// The end on SIGTERM or SIGHUP: the closing steps of a confirmed Quit, exit 0.
[[noreturn]] void end_on_signal();
