// pk232emu: plays a PK-232 in host mode on a pseudo-terminal, with a remote
// AMTOR station at the other end of a simulated link. Prints the device to
// give the mailbox as AMTDEV; then reads operator or script lines from
// standard input (and first from --script FILE). With --air PATH it shares
// one channel with a second pk232emu given the same path. See README.md.
#include "air_wire.h"
#include "emu.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <string>
#include <vector>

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

void usage() {
    std::fputs(
        "usage: pk232emu [--link PATH] [--path-file FILE] [--script FILE] [--host]\n"
        "                [--call CALL] [--selcal SELCAL] [--aab TEXT] [--speed MS] [--frames]\n"
        "                [--exit-at-eof] [--air PATH]\n",
        stderr);
}

struct script_wait {
    int64_t until = 0;  // /wait: no lines before this
    std::string expect; // /expect: no lines before the mailbox has sent this
    size_t from = 0;    // where in emu::sent_text to look
    int64_t deadline = 0;
};

} // namespace

int main(int argc, char** argv) {
    emu e;
    std::string link_path, path_file, script, air_path;
    bool exit_at_eof = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                usage();
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--link")
            link_path = value();
        else if (a == "--path-file")
            path_file = value();
        else if (a == "--script")
            script = value();
        else if (a == "--host")
            e.host = true;
        else if (a == "--call")
            e.remote_call = value();
        else if (a == "--selcal")
            e.remote_selcal = value();
        else if (a == "--aab")
            e.command("/aab " + value());
        else if (a == "--speed")
            e.char_ms = std::atoi(value().c_str());
        else if (a == "--frames")
            e.log_frames = true;
        else if (a == "--air")
            air_path = value();
        else if (a == "--exit-at-eof")
            exit_at_eof = true;
        else {
            usage();
            return 2;
        }
    }

    int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        std::perror("pk232emu: pseudo-terminal");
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
    if (!link_path.empty()) {
        ::unlink(link_path.c_str());
        if (::symlink(dev.c_str(), link_path.c_str()) != 0) {
            std::perror("pk232emu: --link");
            return 1;
        }
        shown_dev = link_path;
    }
    if (!path_file.empty()) {
        std::string tmp = path_file + ".tmp";
        std::ofstream(tmp) << shown_dev << "\n";
        std::rename(tmp.c_str(), path_file.c_str());
    }
    std::printf("pk232emu: PK-232 on %s (AMTDEV=%s); remote station %s %s; /help for commands\n",
                dev.c_str(), shown_dev.c_str(), e.remote_call.c_str(), e.remote_selcal.c_str());
    std::fflush(stdout);

    struct sigaction sa {};
    sa.sa_handler = on_signal;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGHUP, &sa, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    air_wire wire;
    if (!air_path.empty() && !wire.open(air_path)) return 1;

    std::ifstream script_in;
    if (!script.empty()) {
        script_in.open(script);
        if (!script_in) {
            std::fprintf(stderr, "pk232emu: cannot read %s\n", script.c_str());
            return 1;
        }
    }
    bool stdin_open = true;
    std::string in_line;
    std::deque<std::string> typed; // standard input lines not yet run
    script_wait w;
    int status = 0;
    bool quit = false;

    // One operator or script line; false when it asks to end.
    auto run_line = [&](const std::string& line) {
        std::string l = line;
        while (!l.empty() && (l.back() == '\r' || l.back() == '\n')) l.pop_back();
        if (l.empty() || l[0] == '#') return;
        if (l == "/quit") {
            quit = true;
        } else if (l.rfind("/wait", 0) == 0) {
            w.until = mono_ms() + static_cast<int64_t>(std::atof(l.c_str() + 5) * 1000);
        } else if (l.rfind("/expect ", 0) == 0) {
            std::string text = l.substr(8);
            int secs = 30;
            if (auto sp = text.rfind(' ');
                sp != std::string::npos && sp + 1 < text.size() &&
                text.find_first_not_of("0123456789", sp + 1) == std::string::npos) {
                secs = std::atoi(text.c_str() + sp + 1);
                text.erase(sp);
            }
            w.expect = text;
            w.deadline = mono_ms() + secs * 1000;
        } else {
            e.command(l);
        }
    };

    while (!stop && !quit) {
        int64_t t = mono_ms();
        e.tick(t);
        if (!w.expect.empty()) {
            size_t at = e.sent_text.find(w.expect, std::min(w.from, e.sent_text.size()));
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
        bool may_read = w.expect.empty() && t >= w.until;
        // Script lines first, then standard input.
        while (may_read && script_in.is_open() && !quit) {
            std::string l;
            if (!std::getline(script_in, l)) {
                script_in.close();
                break;
            }
            run_line(l);
            may_read = w.expect.empty() && mono_ms() >= w.until;
        }
        while (may_read && !script_in.is_open() && !typed.empty() && !quit) {
            run_line(typed.front());
            typed.pop_front();
            may_read = w.expect.empty() && mono_ms() >= w.until;
        }
        if (!stdin_open && exit_at_eof && typed.empty() && !script_in.is_open() && may_read)
            quit = true;

        if (!air_path.empty()) {
            std::vector<std::string> events;
            bool was = wire.joined();
            if (!wire.step(t, e.air_out, events)) e.air_lost();
            if (wire.joined() != was)
                e.log.push_back(wire.joined() ? "[emu] air: the other emulator joined the channel"
                                              : "[emu] air: the other emulator went away");
            e.air_joined = wire.joined();
            for (const std::string& ev : events) e.from_air(ev);
        }
        while (!e.out.empty()) {
            ssize_t n = ::write(master, e.out.data(), e.out.size());
            if (n <= 0) break;
            e.out.erase(0, static_cast<size_t>(n));
        }
        for (auto& l : e.log) std::printf("%s\n", l.c_str());
        if (!e.log.empty()) std::fflush(stdout);
        e.log.clear();

        pollfd p[2] = {{master, POLLIN, 0}, {0, POLLIN, 0}};
        nfds_t n = stdin_open && typed.size() < 1000 ? 2 : 1;
        ::poll(p, n, 20);
        if (p[0].revents & POLLIN) {
            uint8_t buf[256];
            ssize_t r = ::read(master, buf, sizeof buf);
            for (ssize_t i = 0; i < r; ++i) e.from_host(buf[i]);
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
    wire.close();
    if (!link_path.empty()) ::unlink(link_path.c_str());
    if (slave >= 0) ::close(slave);
    ::close(master);
    return status;
}
