// Child processes on pipes and pseudo-terminals (see children.h).
#include "children.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

// Passed to execve, so the child's setenv changes reach the new program.
extern char** environ;

namespace {

// Runs only in the forked child and never returns: it exits with 127 when chdir or execve fails.
void exec_in(const std::vector<std::string>& argv, const std::vector<std::string>& env,
             const std::string& dir) {
    // A run that ends (or is ended) takes its stations with it.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::chdir(dir.c_str()) != 0) std::_Exit(127);
    for (const std::string& e : env) {
        const size_t eq = e.find('=');
        ::setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
    }
    std::vector<char*> args;
    // argv[0] goes to execve as it stands, with no PATH search, so it must be a path.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execve(args[0], args.data(), environ);
    std::_Exit(127);
}

// libfaketime's shared memory and semaphore of a process that ended without
// removing them (killed).
void forget_faketime(pid_t pid) {
    // These files are named by the pid. They are removed after the reap because a killed process
    // cannot remove them itself.
    const std::string id = std::to_string(pid);
    ::unlink(("/dev/shm/faketime_shm_" + id).c_str());
    ::unlink(("/dev/shm/sem.faketime_sem_" + id).c_str());
}

} // namespace

bool spawn(child& c, const std::vector<std::string>& argv, const std::vector<std::string>& env,
           const std::string& dir, bool pty) {
    c.text.clear();
    c.dropped = 0;
    if (pty) {
        winsize ws{};
        ws.ws_row = 25;
        ws.ws_col = 80;
        int master = -1;
        const pid_t pid = ::forkpty(&master, nullptr, nullptr, &ws);
        if (pid < 0) return false;
        if (pid == 0) exec_in(argv, env, dir);
        ::fcntl(master, F_SETFL, O_NONBLOCK);
        ::fcntl(master, F_SETFD, FD_CLOEXEC);
        c.pid = pid;
        // One descriptor serves both ways. collect and stop_child test in == out so that it is
        // closed only once.
        c.in = c.out = master;
        return true;
    }
    int to[2], from[2];
    if (::pipe2(to, O_CLOEXEC) != 0) return false;
    if (::pipe2(from, O_CLOEXEC) != 0) {
        ::close(to[0]);
        ::close(to[1]);
        return false;
    }
    const pid_t pid = ::fork();
    if (pid < 0) return false;
    // Own process group. Standard error joins standard output, so `text` holds both in the order
    // they were written. The dup2 copies lose O_CLOEXEC and survive the exec.
    if (pid == 0) {
        ::setpgid(0, 0);
        ::dup2(to[0], 0);
        ::dup2(from[1], 1);
        ::dup2(from[1], 2);
        exec_in(argv, env, dir);
    }
    ::close(to[0]);
    ::close(from[1]);
    ::fcntl(from[0], F_SETFL, O_NONBLOCK);
    ::fcntl(to[1], F_SETFL, O_NONBLOCK);
    c.pid = pid;
    c.in = to[1];
    c.out = from[0];
    return true;
}

void send(child& c, const std::string& bytes) {
    size_t at = 0;
    // At most 200 tries with waits of up to 10 ms, about 2 s against a full pipe, after which the
    // rest is dropped. A hard write error drops it at once.
    for (int tries = 0; c.in >= 0 && at < bytes.size() && tries < 200; ++tries) {
        const ssize_t n = ::write(c.in, bytes.data() + at, bytes.size() - at);
        if (n > 0) {
            at += static_cast<size_t>(n);
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            return;
        } else {
            pollfd p{c.in, POLLOUT, 0};
            ::poll(&p, 1, 10);
        }
    }
}

void collect(const std::vector<child*>& cs, int ms) {
    std::vector<pollfd> p;
    std::vector<child*> who;
    for (child* c : cs)
        if (c->out >= 0) {
            p.push_back({c->out, POLLIN, 0});
            who.push_back(c);
        }
    if (p.empty()) {
        // With no output left open it still waits `ms`, so callers' timed loops keep their pace.
        if (ms > 0) ::usleep(static_cast<useconds_t>(ms) * 1000);
        return;
    }
    if (::poll(p.data(), p.size(), ms) <= 0) return;
    for (size_t i = 0; i < p.size(); ++i) {
        if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        child& c = *who[i];
        char buf[8192];
        // Reads until EAGAIN, so everything printed so far is taken in one pass.
        for (;;) {
            const ssize_t n = ::read(c.out, buf, sizeof buf);
            if (n > 0) {
                c.text.append(buf, static_cast<size_t>(n));
                continue;
            }
            if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                // On a pseudo-terminal `in` is the same descriptor, so it is marked gone too and
                // send stops writing.
                if (c.in == c.out) c.in = -1;
                ::close(c.out);
                c.out = -1;
            }
            break;
        }
        // Trimmed only past twice `keep`, so the erase runs rarely. E.g. keep 1000 and 2001 bytes:
        // 1001 are dropped, the last 1000 stay, and `dropped` grows by 1001.
        if (c.keep && c.text.size() > 2 * c.keep) {
            c.dropped += c.text.size() - c.keep;
            c.text.erase(0, c.text.size() - c.keep);
        }
    }
}

bool running(child& c, int* status) {
    if (c.pid <= 0) return false;
    int st = 0;
    // Any result other than the pid, including an error, counts as still running.
    if (::waitpid(c.pid, &st, WNOHANG) != c.pid) return true;
    forget_faketime(c.pid);
    c.pid = -1;
    // E.g. a SIGKILL gives 137.
    if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    return false;
}

int stop_child(child& c, int sig, int ms) {
    if (c.pid <= 0) return -1;
    ::kill(c.pid, sig);
    int status = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        const pid_t r = ::waitpid(c.pid, &status, WNOHANG);
        if (r == c.pid) break;
        // On timeout the child stays unreaped and `pid` is kept, so it can be stopped again.
        if (std::chrono::steady_clock::now() > end) return -1;
        ::usleep(5000);
    }
    forget_faketime(c.pid);
    c.pid = -1;
    if (c.in >= 0 && c.in != c.out) ::close(c.in);
    if (c.out >= 0) ::close(c.out);
    c.in = c.out = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
