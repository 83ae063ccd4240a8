// The soak run (see soak_run.h).
#include "soak_run.h"

#include "callers.h"
#include "station_run.h"
#include "tests/support/faketime.h"
#include "tests/support/proc_cpu.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>

namespace {

// Resident memory in KiB (VmRSS).
long rss_kib(pid_t pid) {
    // Reads the kernel's status file for the process. When it cannot be opened or has no VmRSS
    // line (the process is gone, say), the result is -1, and callers print and compare that value
    // as it is.
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    // atol skips the spaces after the tag and stops at the unit, so "VmRSS:     5120 kB" gives
    // 5120.
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

// What the process's descriptors point to (files, devices, pipes).
std::multiset<std::string> open_fds(pid_t pid) {
    const std::string dir = "/proc/" + std::to_string(pid) + "/fd";
    std::multiset<std::string> fds;
    // The result holds one entry per descriptor, so two descriptors on one file count twice. An
    // unreadable directory gives an empty set.
    DIR* d = ::opendir(dir.c_str());
    if (!d) return fds;
    while (dirent* e = ::readdir(d)) {
        // Skips "." and "..", which are not descriptors.
        if (e->d_name[0] == '.') continue;
        char target[512];
        // One byte of the buffer is kept back, and the string is built from the length readlink
        // returns. A longer target is cut at 511 bytes, and a failed read is recorded as "?".
        const ssize_t n = ::readlink((dir + "/" + e->d_name).c_str(), target, sizeof target - 1);
        fds.insert(n > 0 ? std::string(target, static_cast<size_t>(n)) : "?");
    }
    ::closedir(d);
    return fds;
}

// Written only by the SIGUSR1 handler and read by the session loop between sessions, hence the
// sig_atomic_t type.
volatile sig_atomic_t stop_early = 0;
void on_usr1(int) {
    stop_early = 1;
}

// Noise: a line of characters a bad AMTOR channel delivers (the letters and
// figures of the teleprinter alphabet, in any order). With `any_bytes`,
// bytes 1-255 but the line ends (a controller passing on whatever it
// decoded).
std::string noise(run& r, bool any_bytes) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 -?:().,'=/+";
    std::string s;
    // Each line is 1 to 40 characters long. sizeof alphabet counts the terminating NUL, so sizeof
    // - 2 is the index of the last real character.
    for (int64_t n = r.uniform(1, 40); n > 0; --n) {
        char c = any_bytes ? static_cast<char>(r.uniform(1, 255))
                           : alphabet[r.uniform(0, sizeof alphabet - 2)];
        // A line break inside the noise would split it into two emulator lines, so CR and LF
        // become '#'.
        if (c == '\n' || c == '\r') c = '#';
        s += c;
    }
    return s;
}

// A command with one character changed now and then.
std::string mangled(run& r, std::string line) {
    // One time in four, one position is replaced by a printable non-space character (0x21 to
    // 0x7e), which may be the same one. An empty command comes back unchanged.
    if (!line.empty() && r.uniform(0, 3) == 0)
        line[static_cast<size_t>(r.uniform(0, static_cast<int64_t>(line.size()) - 1))] =
            static_cast<char>(r.uniform(0x21, 0x7e));
    return line;
}

// Holds the run, its one station and the counters the final report reads. session() drives one
// caller; go() drives the whole run and does the measuring.
struct soak_test {
    const soak_options& o;
    run r;
    station s;
    int sessions = 0, stalls = 0, sent = 0, lost = 0, noise_lines = 0;
    // rss100 and fds100 are the baseline taken at session 100, or at the last session when there
    // are fewer. The maxima cover that session and every one after it.
    long rss100 = -1, rss_max = 0;
    std::multiset<std::string> fds100;
    size_t fds_max = 0;
    int done = 0;

    explicit soak_test(const soak_options& opts) : o(opts) {}

    // A stall is counted and, with --verbose, shows the last 600 characters of the air log. The
    // link is then hung up so the next session starts with no link.
    void stalled(const char* where) {
        ++stalls;
        if (o.verbose) {
            const std::string& t = s.air.text;
            std::fprintf(stderr, "stall (%s): ...%s\n", where,
                         t.substr(t.size() > 600 ? t.size() - 600 : 0).c_str());
        }
        hang_up(r, s);
    }

    void session(int i) {
        static const char* const calls[] = {"W1XYZ", "K1AAA", "K1BBB", "W2CCC", "K3DDD"};
        // Most callers come from five fixed calls. One session in ten gets a call built from the
        // session number instead (session 123 gives "K3S26"), so new users keep arriving.
        std::string call = calls[r.uniform(0, 4)];
        if (r.uniform(0, 9) == 0)
            call = "K" + std::to_string(i % 10) + "S" + std::to_string(i % 97);
        // The SELCAL is the call's first character and its last three: "W1XYZ" gives "WXYZ", and
        // "K3S26" gives "KS26".
        const std::string selcal = std::string(1, call[0]) + call.substr(call.size() - 3);
        bool registered = false;
        // stalled() returns void, so "return stalled(...)" records the stall and leaves the
        // session at once.
        if (!call_in(r, s, call, selcal, registered)) return stalled("call");
        for (int64_t n = r.uniform(1, 3); n > 0; --n) {
            // The draw of 0 to 9 picks noise for 0-2 (three in ten), a message for 3-4 (two in
            // ten) and a possibly mangled command for 5-9.
            const int64_t what = r.uniform(0, 9);
            bool ok = true;
            if (what < 3) {
                r.emu(s, noise(r, o.any_bytes));
                ++noise_lines;
                // The noise goes to the emulator as the remote's text, and the empty say that
                // follows must still succeed for the session to go on.
                ok = say(r, s, "");
            } else if (what < 5) {
                ok = send_message(r, s, "SP K1ABC", "SOAK " + std::to_string(i),
                                  {noise(r, o.any_bytes), "text"});
                // sent counts only the messages send_message reported as delivered.
                sent += ok;
            } else {
                static const char* const cmds[] = {"L", "LB", "R 1", "H", "LR", "V", "I"};
                ok = say(r, s, mangled(r, cmds[r.uniform(0, 6)]));
            }
            if (!ok) return stalled(what < 3 ? "noise" : what < 5 ? "send" : "command");
        }
        // One session in five drops the link halfway instead of logging out, and is counted in
        // lost.
        if (r.uniform(0, 4) == 0) {
            ++lost;
            hang_up(r, s);
        } else if (!log_out(r, s)) {
            stalled("logout");
        }
    }

    int go();
};

int soak_test::go() {
    ::mkdir(o.work.c_str(), 0755);
    s.dir = o.work + "/soak";
    if (::mkdir(s.dir.c_str(), 0755) != 0 && errno != EEXIST) return 2;
    s.call = "N0CALL";
    s.selcal = "NCLL";
    r.build = o.build;
    r.rng.seed(o.seed);
    r.verbose = o.verbose;
    r.clock.rate = o.rate;
    r.clock.faketime = find_faketime();
    r.clock.start_real = static_cast<int64_t>(std::time(nullptr));
    r.clock.rate_file = o.work + "/faketime.rc";
    // Without libfaketime the children run on the real clock, so the rate is forced to 1 and every
    // wait derived from it lengthens to match.
    if (r.clock.faketime.empty()) r.clock.rate = 1;
    r.stations = {&s};
    if (!r.start_emu(s, "") || !r.start_mailbox(s, "") || !r.ready(s)) {
        std::printf("the station did not start (%s)\n", o.work.c_str());
        return 2;
    }
    // The mailbox's pid is kept, so a mailbox that was restarted under a new pid counts as having
    // ended, and the /proc readings stay on the first process.
    const pid_t pid = s.mbx.pid;
    const auto began = std::chrono::steady_clock::now();
    // SIGUSR1 ends the sessions early; the measurements follow as usual.
    ::signal(SIGUSR1, on_usr1);
    // stop_early ends the loop only between sessions. done keeps the last finished session for the
    // report and the stall ratio.
    for (int i = 1; i <= o.sessions && !stop_early; ++i) {
        session(i);
        done = i;
        // The emulator's log is read as it comes; what went before is done.
        if (s.mark > 1 << 20) {
            s.emu.text.erase(0, s.air.lines_done);
            s.air.lines_done = 0;
            const size_t before = s.air.text.size();
            s.air.drop_before(s.mark);
            s.mark -= before - s.air.text.size();
        }
        if (s.mbx.pid != pid || !running(s.mbx)) {
            std::printf("the mailbox ended during session %d\n", i);
            return 1;
        }
        const long rss = rss_kib(pid);
        const std::multiset<std::string> fds = open_fds(pid);
        // The baseline is taken at session min(100, sessions). With 50 sessions it is taken at 50,
        // and the maxima then cover only that session.
        if (i == std::min(100, o.sessions)) rss100 = rss, fds100 = fds;
        if (i >= std::min(100, o.sessions)) {
            rss_max = std::max(rss_max, rss);
            fds_max = std::max(fds_max, fds.size());
        }
        // Progress is printed every 500 sessions, or after every session with --verbose. stdout is
        // flushed so the line shows while the run goes on.
        if (i % 500 == 0 || o.verbose)
            std::printf("session %d: rss %ld KiB, %zu descriptors, %d stalls\n", i, rss, fds.size(),
                        stalls),
                std::fflush(stdout);
    }
    // secs measures the sessions only, not the quiet spell that follows.
    const double secs =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    const long rss_end = rss_kib(pid);
    const std::multiset<std::string> fds_end = open_fds(pid);
    // Descriptors opened since session 100 and still open: one handle kept
    // for good (the console's /dev/tty, opened by the first operator alarm)
    // is not a leak; more than one, or a file of the station, is.
    std::multiset<std::string> grown;
    // Each descriptor target that occurs more often at the end than at the baseline goes into
    // grown once, however many extra copies there are.
    for (const std::string& f : fds_end)
        if (fds_end.count(f) > fds100.count(f) && !grown.count(f)) grown.insert(f);
    bool station_file = false;
    // A grown target under the station directory counts as left open even when only one descriptor
    // grew.
    for (const std::string& f : grown) station_file |= f.rfind(s.dir, 0) == 0;

    // The quiet spell on a real-time clock: the rate file goes to x1 with
    // the clock where it is; libfaketime reads it again within a second.
    if (!r.clock.faketime.empty() && r.clock.rate > 1) {
        // The offset is the real seconds so far times (rate - 1). After 100 real seconds at x20
        // the file reads "+1900 x1", so the station clock keeps its lead and from then on runs at
        // real speed.
        const int64_t now = static_cast<int64_t>(std::time(nullptr));
        std::ofstream(r.clock.rate_file)
            << "+" << (now - r.clock.start_real) * (r.clock.rate - 1) << " x1\n";
    }
    // The 3 s pause comes before the CPU baseline, giving the children time to read the x1 rate.
    if (o.idle_seconds > 0) r.pause(3000);
    const double t0 = cpu_seconds(pid);
    const auto q0 = std::chrono::steady_clock::now();
    r.pause(o.idle_seconds * 1000);
    const double t1 = cpu_seconds(pid);
    const double quiet =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - q0).count();
    // CPU seconds over wall seconds, as a percentage: 0.015 s over 30 s gives 0.05%. The value is
    // only printed and checked when idle_seconds > 0.
    const double idle_pct = 100.0 * (t1 - t0) / quiet;
    // The mailbox's exit status after SIGTERM is checked below; the emulator's is not.
    const int status = stop_child(s.mbx, SIGTERM, 20000);
    stop_child(s.emu, SIGTERM, 5000);
    // The emulator's log is kept beside the station's files, where the failure message points.
    std::ofstream(s.dir + "/emu.log") << s.emu.text;

    // growth uses the maximum after the baseline rather than the final reading, so a peak that
    // later fell back still counts.
    const long growth = rss_max - rss100;
    std::printf(
        "sessions %d (of %d) in %.0f s (clock x%d, seed %llu): %d messages sent, %d links lost "
        "halfway, %d noise lines, %d stalls\n",
        done, o.sessions, secs, r.clock.rate, static_cast<unsigned long long>(o.seed), sent, lost,
        noise_lines, stalls);
    std::printf("resident memory: %ld KiB at session %d, at most %ld KiB after, %ld KiB at the end "
                "(growth %ld KiB)\n",
                rss100, std::min(100, o.sessions), rss_max, rss_end, growth);
    std::printf("open descriptors: %zu at session %d, at most %zu after, %zu at the end\n",
                fds100.size(), std::min(100, o.sessions), fds_max, fds_end.size());
    for (const std::string& f : grown)
        std::printf("  opened since and still open: %s\n", f.c_str());
    if (o.idle_seconds > 0)
        std::printf("idle CPU over %.0f s: %.4f%% of a core\n", quiet, idle_pct);
    std::printf("exit status on SIGTERM %d\n", status);
    print_errlog(s.dir);
    bool ok = true;
    // 1024 KiB is the 1 MiB limit.
    if (growth >= 1024) ok = false, std::printf("BROKEN: memory grew by 1 MiB or more\n");
    // One descriptor over the baseline is allowed, for the console handle. More than that at the
    // end or at the maximum fails, and so does any station file.
    if (fds_end.size() > fds100.size() + 1 || fds_max > fds100.size() + 1 || station_file)
        ok = false, std::printf("BROKEN: descriptors were left open\n");
    if (o.idle_seconds > 0 && idle_pct >= 0.1)
        ok = false, std::printf("BROKEN: idle CPU at 0.1%% of a core or more\n");
    if (status != 0) ok = false, std::printf("BROKEN: the mailbox did not end with status 0\n");
    // This is the integer form of "more than one in ten": with 100 sessions done, 10 stalls pass
    // and 11 fail.
    if (stalls * 10 > done)
        ok = false, std::printf("BROKEN: more than one session in ten stalled\n");
    if (!ok) {
        std::printf("look at: %s (emu.log: the end of the emulator's log)\n", s.dir.c_str());
        return 1;
    }
    std::printf("every check held\n");
    return 0;
}

} // namespace

// Returns 0 when every check held, 1 when a check failed or the mailbox ended, and 2 when the
// station could not be set up.
int soak_run(const soak_options& o) {
    soak_test t(o);
    return t.go();
}
