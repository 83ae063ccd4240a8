// The stations of a kill or soak run (see station_run.h).
#include "station_run.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <thread>

namespace {

// Lowers ASCII letters only and keeps the length, so an offset found in the lowered text is the
// same in the original.
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

int64_t real_seconds() {
    return static_cast<int64_t>(std::time(nullptr));
}

} // namespace

std::vector<std::string> run_clock::env() const {
    // Without faketime, or at rate 1, the child runs on the real clock and gets no extra
    // variables.
    if (faketime.empty() || rate <= 1) return {};
    const int64_t now = real_seconds();
    // The child's clock starts where the run's clock is now: 60 real seconds into a x20 run, the
    // spec is "+1140 x20".
    const int64_t offset = (now - start_real) * (rate - 1);
    const std::string spec = "+" + std::to_string(offset) + " x" + std::to_string(rate);
    std::vector<std::string> e = {"LD_PRELOAD=" + faketime,
                                  // a sanitizer runtime need not come first
                                  "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"};
    // Without a rate file the spec goes in FAKETIME. With one, it is written to the file, which
    // libfaketime rereads at most once a second, so the file can later be rewritten to x1.
    if (rate_file.empty()) {
        e.push_back("FAKETIME=" + spec);
    } else {
        std::ofstream(rate_file) << spec << "\n";
        e.push_back("FAKETIME_TIMESTAMP_FILE=" + rate_file);
        e.push_back("FAKETIME_CACHE_DURATION=1");
    }
    return e;
}

void run::pump(int ms) {
    std::vector<child*> cs;
    for (station* s : stations) {
        cs.push_back(&s->emu);
        cs.push_back(&s->mbx);
    }
    // A zero time_point means no kill is armed.
    if (kill_at != std::chrono::steady_clock::time_point{}) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= kill_at) {
            // The kill is disarmed before on_kill runs, so a later pump does not fire it a second
            // time.
            kill_at = {};
            on_kill();
            throw killed{};
        }
        // The wait is cut short to end at the kill time. The extra millisecond keeps the next pump
        // from waking just before it.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(kill_at - now).count() + 1;
        if (left < ms) ms = static_cast<int>(left);
    }
    std::vector<size_t> before;
    // Counts every byte ever read from the mailbox (dropped plus kept), so the start of the new
    // output can still be found after text is trimmed.
    for (station* s : stations) before.push_back(s->mbx.dropped + s->mbx.text.size());
    collect(cs, ms);
    for (size_t i = 0; i < stations.size(); ++i) {
        station& s = *stations[i];
        s.air.read(s.emu.text);
        // The status line's mode word, as last drawn.
        const size_t from = before[i] >= s.mbx.dropped + 3 ? before[i] - s.mbx.dropped - 3 : 0;
        const size_t mbo = s.mbx.text.rfind("MBO"), ksr = s.mbx.text.rfind("KSR");
        // The later of the two words wins, and only a word in the new output changes mailbox_on.
        if (mbo != std::string::npos && mbo >= from && (ksr == std::string::npos || mbo > ksr))
            s.mailbox_on = true;
        else if (ksr != std::string::npos && ksr >= from)
            s.mailbox_on = false;
    }
}

bool run::until(const std::function<bool()>& probe, double seconds) {
    const auto end = std::chrono::steady_clock::now() +
                     std::chrono::microseconds(static_cast<int64_t>(seconds * 1e6));
    for (;;) {
        // The probe is checked before every pump, so a condition that already holds returns
        // without waiting.
        if (probe()) return true;
        const auto now = std::chrono::steady_clock::now();
        if (now >= end) return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count();
        // Pumps in slices of at most 50 ms so the probe is checked often. The +1 avoids a 0 ms
        // slice just before the deadline.
        pump(static_cast<int>(std::min<int64_t>(left + 1, 50)));
    }
}

int run::await_any(station& s, const std::vector<std::string>& texts, double seconds) {
    // The default is 300 station seconds, with a floor of 4 real seconds: 15 s at x20, and 4 s at
    // x100.
    if (seconds <= 0) seconds = std::max(4.0, 300.0 / clock.rate);
    int which = -1;
    until(
        [&] {
            // Only the text from the mark on is searched, with the mark clamped to the text's end.
            const std::string low = lower(s.air.text.substr(std::min(s.mark, s.air.text.size())));
            size_t best = std::string::npos;
            for (size_t i = 0; i < texts.size(); ++i) {
                const size_t at = low.find(lower(texts[i]));
                // The earliest match wins. On a tie the text listed first keeps it, because the
                // comparison is strict.
                if (at != std::string::npos && (best == std::string::npos || at < best)) {
                    best = at;
                    which = static_cast<int>(i);
                }
            }
            if (which < 0) return false;
            // best is an offset from the mark, so the mark moves just past the matched text and
            // the next await starts searching there.
            s.mark += best + texts[static_cast<size_t>(which)].size();
            return true;
        },
        seconds);
    return which;
}

bool run::await(station& s, const std::string& text, double seconds) {
    return await_any(s, {text}, seconds) == 0;
}

void run::emu(station& s, const std::string& line) {
    if (verbose) std::fprintf(stderr, "[%s] < %s\n", s.call.c_str(), line.c_str());
    send(s.emu, line + "\n");
}

void run::keys(station& s, const std::string& bytes) {
    send(s.mbx, bytes);
}

bool run::start_emu(station& s, const std::string& options) {
    ::unlink((s.dir + "/dev").c_str());
    std::vector<std::string> argv = {build + "/tools/pk232emu/pk232emu", "--path-file", "dev",
                                     "--speed", "0"};
    // Options are split on single spaces; empty pieces from repeated spaces are skipped.
    for (size_t at = 0; at < options.size();) {
        size_t sp = options.find(' ', at);
        if (sp == std::string::npos) sp = options.size();
        if (sp > at) argv.push_back(options.substr(at, sp - at));
        at = sp + 1;
    }
    if (!spawn(s.emu, argv, clock.env(), s.dir, false)) return false;
    // A new emulator starts a fresh air log, with the mark at its start.
    s.mark = 0;
    s.air = {};
    return until([&] { return ::access((s.dir + "/dev").c_str(), R_OK) == 0; }, 10);
}

bool run::start_mailbox(station& s, const std::string& config) {
    // ORBE.CNF is written when extra lines are given or no file exists yet; otherwise a restart
    // keeps the existing file.
    if (!config.empty() || ::access((s.dir + "/ORBE.CNF").c_str(), R_OK) != 0) {
        std::string dev;
        // The device path is the first word of the file the emulator wrote.
        std::ifstream(s.dir + "/dev") >> dev;
        std::ofstream(s.dir + "/ORBE.CNF", std::ios::binary)
            << "MYCALL=" << s.call << "\r\nMYSELCAL=" << s.selcal
            << "\r\nAMTPORT=1\r\nAMTDEV=" << dev << "\r\nAMTORTIMEOUT=0\r\nALOG=NONE\r\n"
            << config;
    }
    std::vector<std::string> env = clock.env();
    env.push_back("LANG=C.UTF-8");
    env.push_back("TERM=xterm");
    // Leak detection is turned off here only when env() has not already set ASAN_OPTIONS.
    if (clock.faketime.empty() || clock.rate <= 1) env.push_back("ASAN_OPTIONS=detect_leaks=0");
    s.mbx.keep = 65536;
    // Awaits after this point see only what the air log receives from now on.
    s.mark = s.air.text.size();
    return spawn(s.mbx, {build + "/hfmbx-pk232"}, env, s.dir, true);
}

bool run::ready(station& s, double seconds) {
    // Waits for the emulator's note of the MG command that carries this station's SELCAL.
    if (!await(s, "command MG" + s.selcal, seconds)) return false;
    // The set-up ends with AMTOR standby: a call before it would be cut.
    pause(std::max(200, 2000 / clock.rate));
    return true;
}

void print_errlog(const std::string& dir) {
    std::ifstream errlog(dir + "/ERRLOG");
    int errors = 0;
    // Every line is counted, but only the first 20 are printed.
    for (std::string line; std::getline(errlog, line); ++errors)
        if (errors < 20) std::printf("ERRLOG: %s\n", line.c_str());
    std::printf("ERRLOG lines: %d\n", errors);
}
