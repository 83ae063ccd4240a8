// Start-up and the main loop.
#pragma once

struct build_info;

// The program: start-up in its fixed order, then the main loop until the
// program ends. Never returns normally; the result is for the compiler.
int hfmbx_main(int argc, char** argv, const build_info& b);

// Start-up steps (directories, configuration, screen, files, controller,
// banner). Split from hfmbx_main so that scenario tests can run them.
void startup(const char* argv0);

// One pass of the main loop.
void main_pass();

// The end on SIGTERM or SIGHUP: the closing steps of a confirmed Quit, exit 0.
[[noreturn]] void end_on_signal();
