// The pseudo-terminal of an emulator (see emu_pty.h).
#include "emu_pty.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

// A false return can leave master or slave already open; close() releases whatever descriptors and
// link were made.
bool emu_pty::open(const char* program, const std::string& link, const std::string& path_file) {
    master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        std::fprintf(stderr, "%s: pseudo-terminal: %s\n", program, std::strerror(errno));
        return false;
    }
    dev = ::ptsname(master);
    // A slave that will not open leaves slave at -1, and wait_input then takes the master's
    // hang-ups and EIO as the mailbox having closed its side rather than as a failure.
    slave = ::open(dev.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave >= 0) {
        // Raw mode turns off echo, line editing and CR/LF translation, so bytes pass between
        // mailbox and master unchanged.
        termios t{};
        ::tcgetattr(slave, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(slave, TCSANOW, &t);
    }
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    shown = dev;
    // Whatever already stands at the link path is unlinked first, so symlink does not fail with
    // EEXIST on a second run.
    if (!link.empty()) {
        ::unlink(link.c_str());
        if (::symlink(dev.c_str(), link.c_str()) != 0) {
            std::fprintf(stderr, "%s: --link: %s\n", program, std::strerror(errno));
            return false;
        }
        link_path = link;
        shown = link;
    }
    if (!path_file.empty()) {
        // The line goes to a temporary name and is renamed over path_file, so a reader sees the
        // old content or the whole new line, never half of it.
        std::string tmp = path_file + ".tmp";
        std::ofstream(tmp) << shown << "\n";
        std::rename(tmp.c_str(), path_file.c_str());
    }
    return true;
}

void emu_pty::announce(const char* program, const char* title, const std::string& call,
                       const std::string& selcal) const {
    std::printf("%s: %s on %s (AMTDEV=%s); remote station %s %s; /help for commands\n", program,
                title, dev.c_str(), shown.c_str(), call.c_str(), selcal.c_str());
    std::fflush(stdout);
}

void emu_pty::write_out(std::string& out) {
    while (!out.empty()) {
        ssize_t n = ::write(master, out.data(), out.size());
        // On the non-blocking master a full buffer gives -1 with EAGAIN; the unwritten rest stays
        // in out for the next call.
        if (n <= 0) break;
        out.erase(0, static_cast<size_t>(n));
    }
}

long emu_pty::read_in(void* buf, size_t size) {
    return ::read(master, buf, size);
}

void emu_pty::close() {
    // Clearing link_path and setting both descriptors to -1 makes a second close() do nothing.
    if (!link_path.empty()) ::unlink(link_path.c_str());
    if (slave >= 0) ::close(slave);
    if (master >= 0) ::close(master);
    link_path.clear();
    slave = master = -1;
}
