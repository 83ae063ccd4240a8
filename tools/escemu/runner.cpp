// The pseudo-terminal, options and operator loop of escemu and wordemu (see
// runner.h).
#include "runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>

namespace {

volatile sig_atomic_t stop = 0;
void on_signal(int) {
    stop = 1;
}

int64_t mono_ms() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

struct options {
    std::string link_path, path_file, script;
    bool exit_at_eof = false, trace = false;
};

bool parse(int argc, char** argv, unit& u, options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        bool has_value = i + 1 < argc;
        auto value = [&] { return std::string(argv[++i]); };
        if (a == "--exit-at-eof")
            o.exit_at_eof = true;
        else if (a == "--trace")
            o.trace = true;
        else if (!has_value)
            return false;
        else if (a == "--link")
            o.link_path = value();
        else if (a == "--path-file")
            o.path_file = value();
        else if (a == "--script")
            o.script = value();
        else if (a == "--call")
            u.air.remote_call = upper(value());
        else if (a == "--selcal")
            u.air.remote_selcal = upper(value());
        else if (a == "--aab")
            u.air.remote_aab = value();
        else if (a == "--speed")
            u.air.char_ms = std::max(0, std::atoi(value().c_str()));
        else
            return false;
    }
    return true;
}

// Case-blind search from `from`.
size_t find_text(const std::string& hay, const std::string& needle, size_t from) {
    auto it = std::search(hay.begin() + static_cast<std::ptrdiff_t>(std::min(from, hay.size())),
                          hay.end(), needle.begin(), needle.end(), [](char a, char b) {
                              return std::toupper(static_cast<unsigned char>(a)) ==
                                     std::toupper(static_cast<unsigned char>(b));
                          });
    return it == hay.end() ? std::string::npos : static_cast<size_t>(it - hay.begin());
}

struct script_wait {
    int64_t until = 0;  // /wait: no lines before this
    std::string expect; // /expect: no lines before the mailbox has sent this
    size_t from = 0;    // where in sent_text to look
    int64_t deadline = 0;
};

} // namespace

int run_emulator(int argc, char** argv, unit& u) {
    options o;
    if (!parse(argc, argv, u, o)) {
        std::fprintf(stderr,
                     "usage: %s [--link PATH] [--path-file FILE] [--script FILE]\n"
                     "       [--call CALL] [--selcal SELCAL] [--aab TEXT] [--speed MS] [--trace]\n"
                     "       [--exit-at-eof]\n",
                     u.name());
        return 2;
    }
    int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        std::fprintf(stderr, "%s: pseudo-terminal: %s\n", u.name(), std::strerror(errno));
        return 1;
    }
    std::string dev = ::ptsname(master);
    // Hold the slave open and raw, so that the line discipline neither echoes
    // nor hangs up while the mailbox has it closed.
    int slave = ::open(dev.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave >= 0) {
        termios t{};
        ::tcgetattr(slave, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(slave, TCSANOW, &t);
    }
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    std::string shown_dev = dev;
    if (!o.link_path.empty()) {
        ::unlink(o.link_path.c_str());
        if (::symlink(dev.c_str(), o.link_path.c_str()) != 0) {
            std::fprintf(stderr, "%s: --link: %s\n", u.name(), std::strerror(errno));
            return 1;
        }
        shown_dev = o.link_path;
    }
    if (!o.path_file.empty()) {
        std::string tmp = o.path_file + ".tmp";
        std::ofstream(tmp) << shown_dev << "\n";
        std::rename(tmp.c_str(), o.path_file.c_str());
    }
    std::printf("%s: %s on %s (AMTDEV=%s); remote station %s %s; /help for commands\n", u.name(),
                u.title(), dev.c_str(), shown_dev.c_str(), u.air.remote_call.c_str(),
                u.air.remote_selcal.c_str());
    std::fflush(stdout);

    struct sigaction sa {};
    sa.sa_handler = on_signal;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGHUP, &sa, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    std::ifstream script_in;
    if (!o.script.empty()) {
        script_in.open(o.script);
        if (!script_in) {
            std::fprintf(stderr, "%s: cannot read %s\n", u.name(), o.script.c_str());
            return 1;
        }
    }
    bool stdin_open = true, quit = false, trace = o.trace;
    std::string in_line;
    std::deque<std::string> typed; // standard input lines not yet run
    script_wait w;
    int status = 0;

    auto run_line = [&](std::string l) {
        while (!l.empty() && (l.back() == '\r' || l.back() == '\n')) l.pop_back();
        if (l.empty() || l[0] == '#') return;
        size_t sp = l.find(' ');
        std::string word = upper(l.substr(0, sp));
        std::string rest = sp == std::string::npos ? "" : trim(l.substr(sp + 1));
        if (word == "/QUIT") {
            quit = true;
        } else if (word == "/WAIT") {
            w.until = mono_ms() + static_cast<int64_t>(std::atof(rest.c_str()) * 1000);
        } else if (word == "/EXPECT") {
            int secs = 30;
            if (auto ts = rest.rfind(' ');
                ts != std::string::npos && ts + 1 < rest.size() &&
                rest.find_first_not_of("0123456789", ts + 1) == std::string::npos) {
                secs = std::atoi(rest.c_str() + ts + 1);
                rest.erase(ts);
            }
            w.expect = rest;
            w.deadline = mono_ms() + secs * 1000;
        } else if (word == "/SILENT") {
            u.silent = upper(rest) != "OFF";
            u.air.note(u.silent ? "controller silent" : "controller answers again");
        } else if (word == "/TRACE") {
            trace = upper(rest) != "OFF";
        } else if (word == "/STATUS") {
            u.air.note(u.state_text() + "; air: " + u.air.state_text());
        } else if (word == "/HELP" || word == "/?") {
            u.air.log.push_back(u.air.help() +
                                "\n/silent on|off         the controller stops answering"
                                "\n/trace on|off          log every byte both ways"
                                "\n/status  /wait SECS  /expect TEXT [SECS]  /quit");
        } else if (!u.air.command(l)) {
            u.air.note("unknown command " + l + " (/help)");
        }
    };

    while (!stop && !quit) {
        int64_t t = mono_ms();
        u.tick(t);
        if (!w.expect.empty()) {
            size_t at = find_text(u.air.sent_text, w.expect, w.from);
            if (at != std::string::npos) {
                std::printf("[emu] seen: %s\n", w.expect.c_str());
                w.from = at + w.expect.size();
                w.expect.clear();
            } else if (t > w.deadline) {
                std::printf("[emu] EXPECT FAILED: %s\n", w.expect.c_str());
                w.expect.clear();
                status = 1;
            }
        }
        auto may_read = [&] { return w.expect.empty() && mono_ms() >= w.until && !quit; };
        // Script lines first, then standard input.
        while (may_read() && script_in.is_open()) {
            std::string l;
            if (!std::getline(script_in, l)) {
                script_in.close();
                break;
            }
            run_line(l);
        }
        while (may_read() && !script_in.is_open() && !typed.empty()) {
            std::string l = typed.front();
            typed.pop_front();
            run_line(l);
        }
        if (!stdin_open && o.exit_at_eof && typed.empty() && !script_in.is_open() && may_read())
            quit = true;

        if (trace && !u.out.empty()) u.air.note("to mailbox: " + visible(u.out));
        while (!u.out.empty()) {
            ssize_t n = ::write(master, u.out.data(), u.out.size());
            if (n <= 0) break;
            u.out.erase(0, static_cast<size_t>(n));
        }
        for (auto& l : u.air.log) std::printf("%s\n", l.c_str());
        if (!u.air.log.empty()) std::fflush(stdout);
        u.air.log.clear();

        pollfd p[2] = {{master, POLLIN, 0}, {0, POLLIN, 0}};
        nfds_t n = stdin_open && typed.size() < 1000 ? 2 : 1;
        ::poll(p, n, 10);
        if (p[0].revents & POLLIN) {
            uint8_t buf[256];
            ssize_t r = ::read(master, buf, sizeof buf);
            if (r > 0 && trace)
                u.air.note("from mailbox: " + visible(std::string(reinterpret_cast<char*>(buf),
                                                                  static_cast<size_t>(r))));
            for (ssize_t i = 0; i < r; ++i) u.from_host(buf[i]);
        }
        if (n == 2 && (p[1].revents & (POLLIN | POLLHUP))) {
            char buf[256];
            ssize_t r = ::read(0, buf, sizeof buf);
            if (r <= 0) {
                stdin_open = false;
            } else {
                for (ssize_t i = 0; i < r; ++i) {
                    if (buf[i] == '\n') {
                        typed.push_back(in_line);
                        in_line.clear();
                    } else if (in_line.size() < 1000) {
                        in_line += buf[i];
                    }
                }
            }
        }
    }
    for (auto& l : u.air.log) std::printf("%s\n", l.c_str());
    std::fflush(stdout);
    if (!o.link_path.empty()) ::unlink(o.link_path.c_str());
    if (slave >= 0) ::close(slave);
    ::close(master);
    return status;
}
