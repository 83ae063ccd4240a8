// The wire between two pk232emu processes (see air_wire.h).
#include "air_wire.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

bool address(const std::string& path, sockaddr_un& a) {
    // Zeroing the address leaves the path NUL-terminated. An empty path, or one that would fill
    // sun_path, is refused.
    std::memset(&a, 0, sizeof a);
    a.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof a.sun_path) return false;
    std::memcpy(a.sun_path, path.c_str(), path.size());
    return true;
}

int nonblocking(int fd) {
    // A failed descriptor (-1) passes through unchanged.
    if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    return fd;
}

int try_connect(const std::string& path) {
    sockaddr_un a;
    if (!address(path, a)) return -1;
    int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return -1;
    if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(s);
        return -1;
    }
    return nonblocking(s);
}

int try_listen(const std::string& path) {
    sockaddr_un a;
    if (!address(path, a)) return -1;
    int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return -1;
    ::unlink(path.c_str());
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(s, 1) != 0) {
        ::close(s);
        return -1;
    }
    return nonblocking(s);
}

} // namespace

bool air_wire::open(const std::string& p) {
    path = p;
    // Connecting is tried first, so the second process joins the first. Only when no one listens
    // does this side listen.
    fd = try_connect(path);
    if (fd >= 0) return true;
    listen_fd = try_listen(path);
    if (listen_fd >= 0) return true;
    // errno here comes from the failed listen attempt.
    std::fprintf(stderr, "pk232emu: --air %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
}

bool air_wire::step(long long now_ms, std::string& out, std::vector<std::string>& lines) {
    if (fd < 0) {
        out.clear(); // nothing reaches an empty channel
        if (listen_fd >= 0) {
            // When no one is waiting, the nonblocking accept4 fails and fd stays -1 until a later
            // step. The listening socket stays open after a join, so a peer that leaves can be
            // accepted again.
            fd = nonblocking(::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC));
        } else if (now_ms >= next_try_ms) {
            // The listener went away: connect to its successor, or listen.
            next_try_ms = now_ms + 1000;
            fd = try_connect(path);
            if (fd < 0) listen_fd = try_listen(path);
        }
        // A new join starts with no partial line left over from the old peer.
        if (fd >= 0) in.clear();
        return true;
    }
    // Writes as much as the socket takes, and what it refuses stays in out for the next step.
    // MSG_NOSIGNAL makes a closed peer an error instead of SIGPIPE.
    while (!out.empty()) {
        ssize_t n = ::send(fd, out.data(), out.size(), MSG_NOSIGNAL);
        if (n <= 0) break;
        out.erase(0, static_cast<size_t>(n));
    }
    char buf[512];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            in.append(buf, static_cast<size_t>(n));
            continue;
        }
        // End of file or a real error loses the wire, and a later step rejoins.
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            ::close(fd);
            fd = -1;
            return false;
        }
        break;
    }
    for (size_t nl; (nl = in.find('\n')) != std::string::npos; in.erase(0, nl + 1))
        lines.push_back(in.substr(0, nl));
    // A partial line over 4096 bytes is discarded.
    if (in.size() > 4096) in.clear(); // no line is that long
    return true;
}

void air_wire::close() {
    if (fd >= 0) ::close(fd);
    // Only the listening side unlinks the socket path.
    if (listen_fd >= 0) {
        ::close(listen_fd);
        ::unlink(path.c_str());
    }
    fd = listen_fd = -1;
}
