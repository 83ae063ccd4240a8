// Reading a secret through termios with ECHO off.
#include "platform/secret_input.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>

namespace {

bool read_line(std::string& out) {
    out.clear();
    int c;
    while ((c = std::fgetc(stdin)) != EOF && c != '\n') {
        // Characters past 1024 are read and dropped, so the rest of the line is still consumed.
        if (out.size() < 1024) out += static_cast<char>(c);
    }
    if (!out.empty() && out.back() == '\r') out.pop_back();
    // False only at end of input with nothing read; an empty line still counts as a line.
    return c != EOF || !out.empty();
}

bool read_quiet(const char* prompt, std::string& out) {
    std::fputs(prompt, stderr);
    std::fflush(stderr);
    termios old{};
    const bool tty = ::tcgetattr(STDIN_FILENO, &old) == 0;
    termios quiet = old;
    quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
    // ECHONL keeps echoing the newline, so the cursor moves on while the typed text stays hidden.
    quiet.c_lflag |= ECHONL;
    // TCSAFLUSH also discards any input typed ahead before the change.
    if (tty) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    const bool ok = read_line(out);
    if (tty) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &old);
    return ok;
}

} // namespace

bool read_secret(const char* prompt, std::string& out, std::string& why) {
    // Input that is not a terminal gives one line, with no prompt and no second entry.
    if (!::isatty(STDIN_FILENO)) {
        if (read_line(out)) return true;
        why = "no password on standard input";
        return false;
    }
    std::string again;
    if (!read_quiet(prompt, out) || !read_quiet("Again: ", again)) {
        why = "no password typed";
        return false;
    }
    const bool same = out == again;
    // The second entry is overwritten with zeros once compared. On a mismatch, so is the first.
    for (char& c : again) c = 0;
    if (!same) {
        for (char& c : out) c = 0;
        out.clear();
        why = "the two entries differ";
        return false;
    }
    return true;
}
