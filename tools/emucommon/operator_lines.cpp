// The operator's and the script's lines of an emulator (see operator_lines.h).
#include "operator_lines.h"

#include "main_loop.h"
#include "text.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

bool operator_lines::open_script(const char* program, const std::string& path) {
    script.open(path);
    if (script) return true;
    std::fprintf(stderr, "%s: cannot read %s\n", program, path.c_str());
    return false;
}

void operator_lines::wait(const char* secs) {
    // "/wait 1.5" holds lines for 1500 ms; a value atof cannot read gives 0, so there is no wait.
    until = mono_ms() + static_cast<int64_t>(std::atof(secs) * 1000);
}

void operator_lines::expect(std::string text) {
    int secs = 30;
    // A last word of digits only is the timeout: "/expect login: 12" waits 12 s for "login:",
    // while "login: 12x" or a text ending in a blank waits 30 s for the whole text.
    if (auto sp = text.rfind(' ');
        sp != std::string::npos && sp + 1 < text.size() &&
        text.find_first_not_of("0123456789", sp + 1) == std::string::npos) {
        secs = std::atoi(text.c_str() + sp + 1);
        text.erase(sp);
    }
    expected = text;
    deadline = mono_ms() + secs * 1000;
}

void operator_lines::check(int64_t now, const std::string& sent, bool case_blind) {
    if (expected.empty()) return;
    // from carries over from one /expect to the next, so a second /expect of the same text needs a
    // new occurrence behind the first.
    size_t at = case_blind ? find_text(sent, expected, from)
                           : sent.find(expected, std::min(from, sent.size()));
    if (at != std::string::npos) {
        std::printf("[emu] seen: %s\n", expected.c_str());
        from = at + expected.size();
        expected.clear();
    } else if (now > deadline) {
        std::printf("[emu] EXPECT FAILED: %s\n", expected.c_str());
        expected.clear();
        failed_ = true;
    }
}

bool operator_lines::may_run() const {
    return expected.empty() && mono_ms() >= until;
}

namespace {
void run_one(const std::function<void(const std::string&)>& run, std::string l) {
    while (!l.empty() && (l.back() == '\r' || l.back() == '\n')) l.pop_back();
    if (!l.empty() && l[0] != '#') run(l);
}
} // namespace

void operator_lines::run(const std::function<void(const std::string&)>& run, const bool& quit) {
    // may_run is checked before each line because a /wait or /expect run by the callback must stop
    // the next line at once.
    while (may_run() && !quit && script.is_open()) {
        std::string l;
        if (!std::getline(script, l)) {
            script.close();
            break;
        }
        run_one(run, l);
    }
    // Typed lines stay queued until the script has been read to its end.
    while (may_run() && !quit && !script.is_open() && !typed.empty()) {
        std::string l = typed.front();
        typed.pop_front();
        run_one(run, l);
    }
}

bool operator_lines::used_up() const {
    return !stdin_open && typed.empty() && !script.is_open() && may_run();
}

void operator_lines::read_stdin() {
    char buf[256];
    ssize_t r = ::read(0, buf, sizeof buf);
    // An interrupted or empty non-blocking read is passed over; 0 or any other error marks
    // standard input ended, so wait_input stops watching it.
    if (r < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (r <= 0) { // its end, or an error that stays
        stdin_open = false;
        return;
    }
    for (ssize_t i = 0; i < r; ++i) {
        // Bytes behind the last LF stay in in_line for the next read; a line longer than 1000
        // characters keeps only its first 1000.
        if (buf[i] == '\n') {
            typed.push_back(in_line);
            in_line.clear();
        } else if (in_line.size() < 1000) {
            in_line += buf[i];
        }
    }
}

void operator_lines::print(std::vector<std::string>& log) {
    for (auto& l : log) std::printf("%s\n", l.c_str());
    if (!log.empty()) std::fflush(stdout);
    log.clear();
}
