// The controller emulators end when they are told to or when whoever
// started them is gone, and never spin meanwhile: each started as the tests
// and killtest start them (standard input and output on pipes, the device
// linked into a scratch directory; under libfaketime's hundredfold clock as
// killtest runs pk232emu), then stopped by SIGTERM or SIGINT, or left by
// its starter (both pipes closed, as when the starter dies); it must end by
// itself within a second, with its link removed. One whose standard input
// ended while its output is still read goes on (unless --exit-at-eof), and
// must not use the processor while it waits.
#include "tests/support/build_paths.h"
#include "tests/support/faketime.h"
#include "tests/support/proc_cpu.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

enum class end_by { sigterm, sigint, pipes_closed, pipes_closed_in_wait, input_ended };

struct end_case {
    const char* program;
    end_by how;
    bool faketime = false; // killtest's clock: a hundred times real time
};

const char* name_of(end_by how) {
    switch (how) {
    case end_by::sigterm: return "SIGTERM";
    case end_by::sigint: return "SIGINT";
    case end_by::pipes_closed: return "its starter's ends of the pipes closed";
    case end_by::pipes_closed_in_wait:
        return "the pipes closed during a /wait (--exit-at-eof, as the driver tests start it)";
    case end_by::input_ended:
        return "standard input ended, output still read (it waits: no --exit-at-eof), then SIGTERM";
    }
    return "?";
}

// One emulator on pipes, in the working directory (a scratch directory).
struct emulator {
    pid_t pid = -1;
    int in = -1, out = -1; // the starter's ends: its standard input, its output
    std::string log;

    ~emulator() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        close_in();
        close_out();
    }
    // Only to the emulator itself, never to a process group.
    void signal(int sig) const {
        if (pid > 0) ::kill(pid, sig);
    }
    void close_in() {
        if (in >= 0) ::close(in);
        in = -1;
    }
    void close_out() {
        if (out >= 0) ::close(out);
        out = -1;
    }

    bool start(const std::string& binary, std::vector<std::string> args,
               const std::string& faketime) {
        int to[2], from[2];
        if (::pipe2(to, O_CLOEXEC) != 0 || ::pipe2(from, O_CLOEXEC) != 0) return false;
        pid = ::fork();
        if (pid < 0) return false;
        if (pid == 0) {
            ::dup2(to[0], 0);
            ::dup2(from[1], 1);
            ::dup2(from[1], 2);
            if (!faketime.empty()) {
                ::setenv("LD_PRELOAD", faketime.c_str(), 1);
                ::setenv("FAKETIME", "+0 x100", 1);
                ::setenv("ASAN_OPTIONS", "verify_asan_link_order=0:detect_leaks=0", 1);
            }
            args.insert(args.begin(), binary);
            std::vector<char*> argv;
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(binary.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(to[0]);
        ::close(from[1]);
        in = to[1];
        out = from[0];
        // The banner names the device once the emulator is running.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (log.find("AMTDEV=") == std::string::npos) {
            pollfd p{out, POLLIN, 0};
            if (std::chrono::steady_clock::now() > end || ::poll(&p, 1, 100) < 0) return false;
            char buf[512];
            const ssize_t n = (p.revents & (POLLIN | POLLHUP)) ? ::read(out, buf, sizeof buf) : -1;
            if (n == 0) return false;
            if (n > 0) log.append(buf, static_cast<size_t>(n));
        }
        return true;
    }

    // Waits up to `seconds` for the end; true when it ended by exiting (not
    // by a signal's default action).
    bool ended(double seconds, int& status) {
        const auto end = std::chrono::steady_clock::now() +
                         std::chrono::milliseconds(static_cast<int>(seconds * 1000));
        for (;;) {
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return true;
            }
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
};

TEST(emu_end_e2e, every_emulator_ends_within_a_second_when_stopped_or_left_and_never_spins) {
    const std::string faketime = find_faketime();
    std::vector<end_case> cases;
    for (const char* program : {"pk232emu", "escemu", "wordemu"})
        for (end_by how : {end_by::sigterm, end_by::sigint, end_by::pipes_closed,
                           end_by::pipes_closed_in_wait, end_by::input_ended})
            cases.push_back({program, how});
    // An orphan of a kill or soak run: on the fast clock it polls a hundred
    // times as often.
    cases.push_back({"pk232emu", end_by::pipes_closed, true});
    cases.push_back({"pk232emu", end_by::sigterm, true});

    for (const end_case& c : cases) {
        SCOPED_TRACE(std::string(c.program) + ": " + name_of(c.how) +
                     (c.faketime ? ", clock x100" : ""));
        if (c.faketime && faketime.empty()) {
            std::printf("[ skipped ] libfaketime is not installed\n");
            continue;
        }
        const std::string bin = std::string(binary_dir()) + "/tools/" + c.program + "/" + c.program;
        ASSERT_EQ(::access(bin.c_str(), X_OK), 0) << bin << " is not built";
        scratch_dir dir;
        const std::string link = dir.path() + "/ctl";
        std::vector<std::string> args = {"--link", link, "--speed", "0"};
        if (c.how == end_by::pipes_closed_in_wait) args.push_back("--exit-at-eof");
        emulator e;
        ASSERT_TRUE(e.start(bin, args, c.faketime ? faketime : "")) << e.log;
        ASSERT_EQ(::access(link.c_str(), F_OK), 0) << "no link to the device";

        switch (c.how) {
        case end_by::sigterm: e.signal(SIGTERM); break;
        case end_by::sigint: e.signal(SIGINT); break;
        case end_by::pipes_closed:
            e.close_in();
            e.close_out();
            break;
        case end_by::pipes_closed_in_wait: {
            const std::string wait = "/wait 30\n";
            ASSERT_EQ(::write(e.in, wait.data(), wait.size()), static_cast<ssize_t>(wait.size()));
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            e.close_in();
            e.close_out();
            break;
        }
        case end_by::input_ended: {
            e.close_in();
            const double t0 = cpu_seconds(e.pid);
            std::this_thread::sleep_for(std::chrono::seconds(1));
            const double used = cpu_seconds(e.pid) - t0;
            EXPECT_LT(used, 0.2) << "CPU seconds in one second of waiting";
            int status = 0;
            ASSERT_FALSE(e.ended(0, status)) << "ended without --exit-at-eof";
            e.signal(SIGTERM);
            break;
        }
        }
        int status = 0;
        if (!e.ended(1.0, status)) {
            const double t0 = cpu_seconds(e.pid);
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            ADD_FAILURE() << "still running a second later, using " << 2 * (cpu_seconds(e.pid) - t0)
                          << " s of CPU a second";
            continue;
        }
        EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        struct stat st {};
        EXPECT_NE(::lstat(link.c_str(), &st), 0) << "the link to the device was left behind";
    }
}

} // namespace
