// Own path, re-execution, program-end hooks and the end signals.
#include "platform/process.h"

#include "platform/station_lock.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <vector>

// readlink writes no terminating nul, and an answer that fills the buffer may be cut short. So the
// buffer doubles (256, 512, ...) until the answer is shorter than it. Without /proc the function
// falls back to realpath of argv0, then to argv0 as given.
std::string resolve_program_path(const char* argv0) {
    std::vector<char> buf(256);
    for (;;) {
        ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0) break;
        if (static_cast<size_t>(n) < buf.size())
            return std::string(buf.data(), static_cast<size_t>(n));
        buf.resize(buf.size() * 2);
    }
    if (argv0) {
        if (char* r = ::realpath(argv0, nullptr)) {
            std::string s = r;
            std::free(r);
            return s;
        }
        return argv0;
    }
    return {};
}

// Hooks run first so that files are closed and the terminal is given back. fflush(nullptr) flushes
// every stdio stream, and _Exit then skips atexit handlers and static destructors.
void host_process::exit_process(int status) {
    run_program_end_hooks();
    std::fflush(nullptr);
    std::_Exit(status);
}

namespace {

class real_process : public host_process {
  public:
    // execv returns only on failure. By then the hooks have already run and been forgotten.
    void reexec(const std::string& path) override {
        run_program_end_hooks();
        std::fflush(nullptr);
        char* const argv[] = {const_cast<char*>(path.c_str()), nullptr};
        ::execv(path.c_str(), argv);
    }
};
real_process the_real_process;
host_process* current = &the_real_process;

using hook_list = std::vector<void (*)()>;
hook_list& hooks() {
    static hook_list h;
    return h;
}
hook_list& terminal_hooks() {
    static hook_list h;
    return h;
}

void add_hook(hook_list& list, void (*fn)()) {
    // Registering a function that is already listed changes nothing, so it runs only once.
    for (auto h : list)
        if (h == fn) return;
    list.push_back(fn);
}

// Runs and forgets the hooks of `list`, latest first.
void run_hooks(hook_list& list) {
    hook_list h;
    // The list is swapped out first, which empties it. A hook that registers another does not
    // alter this pass, and a second run finds nothing left to do.
    h.swap(list);
    for (auto it = h.rbegin(); it != h.rend(); ++it) (*it)();
}

constexpr const char* restarts_env = "HFMBX_RESTARTS";
restart_record taken;

volatile sig_atomic_t end_flag = 0;
// The signal handler writes one byte here so that a poll on end_signal_fd wakes up. The pipe is
// non-blocking, so a full pipe never blocks the handler.
int sig_pipe[2] = {-1, -1};

void on_end_signal(int) {
    end_flag = 1;
    if (sig_pipe[1] >= 0) {
        // errno is saved and restored so that the interrupted code sees its own value after the
        // write.
        int saved = errno;
        char b = 1;
        [[maybe_unused]] ssize_t r = ::write(sig_pipe[1], &b, 1);
        errno = saved;
    }
}

} // namespace

host_process& process_get() {
    return *current;
}
void end_process(int status) {
    current->exit_process(status);
    std::_Exit(status);
}
void process_install(host_process* p) {
    current = p ? p : &the_real_process;
}

void restart_program(const std::string& path) {
    // From here SIGTERM and SIGHUP wait: pending, they survive the exec and
    // reach the new copy once signals_setup has installed its handlers.
    sigset_t ends, before;
    sigemptyset(&ends);
    sigaddset(&ends, SIGTERM);
    sigaddset(&ends, SIGHUP);
    ::sigprocmask(SIG_BLOCK, &ends, &before);
    // The flag is checked after the signals are blocked. A signal arriving between this check and
    // the exec therefore stays pending instead of being lost.
    if (end_flag) { // the stop asked for before the restart
        ::sigprocmask(SIG_SETMASK, &before, nullptr);
        end_process(0);
    }
    // The station lock is told true before the exec and false again when reexec comes back, which
    // happens only when the exec failed.
    station_lock_pass_on(true);
    current->reexec(path);
    station_lock_pass_on(false);
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
}

void restarts_take() {
    taken = {};
    if (const char* v = std::getenv(restarts_env)) {
        int count = 0;
        int64_t first = 0;
        // The record is taken only when two numbers parse and the count is positive; anything else
        // leaves count 0.
        if (std::sscanf(v, "%d %" SCNd64, &count, &first) == 2 && count > 0) taken = {count, first};
        ::unsetenv(restarts_env); // not for the programs the mailbox runs
    }
}

restart_record restarts_taken() {
    return taken;
}

void restarts_pass_on(const restart_record& r) {
    char text[48];
    // 48 bytes hold an int, a space, an int64_t and the nul.
    std::snprintf(text, sizeof text, "%d %" PRId64, r.count, r.first);
    ::setenv(restarts_env, text, 1);
}

void at_program_end(void (*fn)()) {
    add_hook(hooks(), fn);
}
void at_terminal_end(void (*fn)()) {
    add_hook(terminal_hooks(), fn);
}

void run_file_end_hooks() {
    run_hooks(hooks());
}
void run_program_end_hooks() {
    // File hooks always run before terminal hooks, whatever order they were registered in.
    run_hooks(hooks());
    run_hooks(terminal_hooks());
}

void signals_setup() {
    // The pipe is created only once. If creation fails, both ends are -1 and only the flag reports
    // signals.
    if (sig_pipe[0] < 0 && ::pipe2(sig_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        sig_pipe[0] = sig_pipe[1] = -1;
    // sa_flags is 0, so there is no SA_RESTART: a blocking call interrupted by SIGTERM or SIGHUP
    // returns EINTR.
    struct sigaction sa {};
    sa.sa_handler = on_end_signal;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGHUP, &sa, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
    // A re-executed program inherits the mask: make sure nothing stays blocked.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

bool end_signal_pending() {
    return end_flag != 0;
}
void end_signal_forget() {
    end_flag = 0;
    if (sig_pipe[0] >= 0) {
        char b[16];
        // Drains every byte so the pipe no longer polls readable. Because it is non-blocking, the
        // loop ends once the pipe is empty.
        while (::read(sig_pipe[0], b, sizeof b) > 0) {
        }
    }
}
int end_signal_fd() {
    return sig_pipe[0];
}
