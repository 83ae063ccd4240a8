// The program's own process: its resolved path, re-execution of itself,
// the end on SIGTERM/SIGHUP, handing the terminal to other programs.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Resolves the program's own file once at start-up (/proc/self/exe), so that
// it can be re-executed from any working directory.
std::string resolve_program_path(const char* argv0);

// Re-execution goes through an interface so that tests can see it happen.
class host_process {
  public:
    virtual ~host_process() = default;
    // Replaces the running program by `path`, no arguments, same directory.
    // Returns only when that fails.
    virtual void reexec(const std::string& path) = 0;
    // Ends the process with `status`.
    [[noreturn]] virtual void exit_process(int status);
};

// Thrown by the fake in place of ending the process.
struct process_exit {
    int status;
};

class fake_process : public host_process {
  public:
    std::vector<std::string> reexecs;
    void reexec(const std::string& path) override { reexecs.push_back(path); }
    [[noreturn]] void exit_process(int status) override { throw process_exit{status}; }
};

host_process& process_get();
// Ends the process through the installed interface (the fake throws).
[[noreturn]] void end_process(int status);
void process_install(host_process* p); // null restores the real one

// Replaces the running program by a fresh copy of itself for a restart
// (after an internal error, the nightly update). A stop already requested
// (SIGTERM, SIGHUP) ends the process with status 0 instead; one that arrives
// during the re-execution is held for the new copy, which takes it once its
// handlers are in place. The station lock is handed on. Returns only when
// the program could not be replaced.
void restart_program(const std::string& path);

// The restarts after internal errors within the current ten minutes: how
// many, and when the first of them was. The record goes to the next copy in
// its environment, so the count holds whatever ERRLOG holds.
struct restart_record {
    int count = 0;
    int64_t first = 0;
};
// At start-up: takes the record the copy before left (none: count 0).
void restarts_take();
restart_record restarts_taken();
// The record for the next copy.
void restarts_pass_on(const restart_record& r);

// Hooks run before the program is replaced or ends: files closed, then the
// terminal given back. Later hooks run first; the terminal's always last.
void at_program_end(void (*fn)());
void at_terminal_end(void (*fn)());
// Closes the files only, keeping the terminal: a fatal error shows its text
// and waits for the key with every file already closed.
void run_file_end_hooks();
void run_program_end_hooks();

// SIGTERM and SIGHUP only set a flag; the main loop (and every wait for a
// key) looks at it. SIGPIPE is ignored.
void signals_setup();
bool end_signal_pending();
void end_signal_forget(); // tests: as if no stop had been asked for
int end_signal_fd();      // readable when an end signal is pending (for poll)
