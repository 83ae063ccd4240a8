// The operator's and the script's lines of an emulator: the --script file
// runs first, then standard input, line by line, each held back while a
// /wait or an /expect lasts. Which lines there are (the air commands, the
// controller's) is the emulator's own business; it gets them one by one.
#pragma once
#include <cstdint>
#include <deque>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

class operator_lines {
  public:
    // Opens the script; false, with "<program>: cannot read FILE" on standard
    // error, when it cannot.
    bool open_script(const char* program, const std::string& path);

    // /wait SECS: no line before SECS (a decimal number) from now.
    void wait(const char* secs);
    // /expect TEXT [SECS]: no line before the mailbox has put TEXT on the air,
    // for SECS (30) at the most.
    void expect(std::string text_secs);
    // Looks for the expected text in `sent` (everything the mailbox put on
    // the air) behind where the last one was found, with capitals and small
    // letters matching each other when `case_blind`. Prints "[emu] seen: TEXT"
    // when it is there, "[emu] EXPECT FAILED: TEXT" when its time is up.
    void check(int64_t now, const std::string& sent, bool case_blind);
    // An /expect failed.
    bool failed() const { return failed_; }

    // Hands the lines that may run now to `run`, script first, until one of
    // them sets `quit`: each without its line end, empty lines and comments
    // (# first) passed over.
    void run(const std::function<void(const std::string&)>& run, const bool& quit);
    // The script and standard input are used up and nothing is awaited.
    bool used_up() const;

    // Whether standard input is to be read: not once it ended, nor while a
    // thousand lines of it wait.
    bool wants_stdin() const { return stdin_open && typed.size() < 1000; }
    // Reads what standard input has now, into lines.
    void read_stdin();

    // Prints lines for the operator on standard output and clears them.
    static void print(std::vector<std::string>& log);

  private:
    std::ifstream script;
    bool stdin_open = true;
    std::string in_line;           // standard input up to its next LF
    std::deque<std::string> typed; // standard input lines not yet run
    int64_t until = 0;             // /wait: no lines before this
    std::string expected;          // /expect: no lines before the mailbox has sent this
    size_t from = 0;               // where in the sent text to look
    int64_t deadline = 0;
    bool failed_ = false;

    bool may_run() const;
};
