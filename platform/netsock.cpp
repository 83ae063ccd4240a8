// The real sockets: a listening socket and its connections, all
// non-blocking and close-on-exec, watched by one epoll descriptor that the
// main loop's idle wait polls.
#include "platform/netsock.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Each handle is the socket's own file descriptor. Every socket this class makes (listening,
// accepted or connected) is registered with the one epoll descriptor ep_ and removed again before
// it is closed. So wait_fd turns readable whenever any of them has input or a hang-up to report.
class real_net : public net_host {
  public:
    // If epoll_create1 fails, ep_ stays -1. watch then does nothing and wait_fd returns -1.
    real_net() { ep_ = ::epoll_create1(EPOLL_CLOEXEC); }
    ~real_net() override {
        if (lfd_ >= 0) ::close(lfd_);
        if (ep_ >= 0) ::close(ep_);
    }

    bool listen(const std::string& addr, int port, std::string& why) override {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
        addrinfo* res = nullptr;
        const std::string p = std::to_string(port);
        if (int rc = ::getaddrinfo(addr.c_str(), p.c_str(), &hints, &res); rc != 0) {
            why = std::string("cannot resolve ") + addr + ": " + ::gai_strerror(rc);
            return false;
        }
        int fd = -1;
        // Tries each resolved address in turn and keeps the first that both binds and listens. why
        // keeps the error of the latest failure.
        for (addrinfo* a = res; a; a = a->ai_next) {
            fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                          a->ai_protocol);
            if (fd < 0) continue;
            int one = 1;
            ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
            if (::bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, 8) == 0) break;
            why = std::strerror(errno);
            ::close(fd);
            fd = -1;
        }
        ::freeaddrinfo(res);
        if (fd < 0) return false;
        // The old listening socket is replaced only after the new one is listening, so a failed
        // call leaves the old one working.
        if (lfd_ >= 0) {
            watch(lfd_, false);
            ::close(lfd_);
        }
        lfd_ = fd;
        watch(lfd_, true);
        return true;
    }

    int accept(std::string& peer) override {
        // The listener is non-blocking: with no connection waiting, accept4 fails at once and -1
        // is returned.
        if (lfd_ < 0) return -1;
        sockaddr_storage sa{};
        socklen_t len = sizeof sa;
        int fd =
            ::accept4(lfd_, reinterpret_cast<sockaddr*>(&sa), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return -1;
        // host stays "?" for any address family other than IPv4 and IPv6.
        char host[INET6_ADDRSTRLEN] = "?";
        if (sa.ss_family == AF_INET)
            ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&sa)->sin_addr, host, sizeof host);
        else if (sa.ss_family == AF_INET6)
            ::inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&sa)->sin6_addr, host,
                        sizeof host);
        peer = host;
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        watch(fd, true);
        return fd;
    }

    int read(int h, uint8_t* buf, int n) override {
        ssize_t k = ::recv(h, buf, static_cast<size_t>(n), 0);
        if (k > 0) return static_cast<int>(k);
        // A would-block or interrupted recv means "nothing now" and gives 0. Only an orderly
        // shutdown (recv returns 0) or a real error gives -1.
        if (k < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return 0;
        return -1; // 0: the peer closed; other errors end it too
    }

    int write(int h, const uint8_t* buf, int n) override {
        // MSG_NOSIGNAL turns a write to a peer that hung up into an EPIPE error instead of a
        // SIGPIPE.
        ssize_t k = ::send(h, buf, static_cast<size_t>(n), MSG_NOSIGNAL);
        if (k >= 0) return static_cast<int>(k);
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return 0;
        return -1;
    }

    void close(int h) override {
        if (h < 0) return;
        // The handle is removed from the epoll set before the close, because once closed the
        // number can be reused.
        watch(h, false);
        ::close(h);
    }

    int connect(const std::string& host, int port, std::string& why) override {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_flags = AI_NUMERICSERV;
        addrinfo* res = nullptr;
        const std::string p = std::to_string(port);
        if (int rc = ::getaddrinfo(host.c_str(), p.c_str(), &hints, &res); rc != 0) {
            why = std::string("cannot resolve ") + host + ": " + ::gai_strerror(rc);
            return -1;
        }
        int fd = -1;
        for (addrinfo* a = res; a; a = a->ai_next) {
            fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                          a->ai_protocol);
            if (fd < 0) continue;
            // With EINPROGRESS the non-blocking connect carries on in the background. The handle
            // is returned at once without waiting for the result.
            if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0 || errno == EINPROGRESS) break;
            why = std::strerror(errno);
            ::close(fd);
            fd = -1;
        }
        ::freeaddrinfo(res);
        if (fd >= 0) watch(fd, true);
        return fd;
    }

    int wait_fd() const override { return ep_; }

  private:
    // Watches for input and for the peer's half-close only. Writability is never watched, so a
    // full send buffer does not wake the idle wait. Errors from epoll_ctl are ignored.
    void watch(int fd, bool on) {
        if (ep_ < 0) return;
        epoll_event ev{};
        ev.events = EPOLLIN | EPOLLRDHUP;
        ev.data.fd = fd;
        ::epoll_ctl(ep_, on ? EPOLL_CTL_ADD : EPOLL_CTL_DEL, fd, &ev);
    }
    int ep_ = -1;
    int lfd_ = -1;
};

// Set by net_install. While it is non-null, net_get returns it instead of the real sockets.
net_host* installed = nullptr;

} // namespace

net_host& net_get() {
    // Built on the first call and kept until the program ends, whether or not a test network is
    // installed.
    static real_net real;
    return installed ? *installed : real;
}

void net_install(net_host* n) {
    installed = n;
}
