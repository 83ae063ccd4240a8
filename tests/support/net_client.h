// A plain TCP client for end-to-end tests of hfmbx-tcp: connects (from a
// chosen loopback address), sends lines with CR LF, and waits with a
// deadline for text from the station.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace e2e {

struct net_client {
    int fd = -1;
    std::string got;     // everything received
    size_t seen = 0;     // what `until` has already matched
    bool closed = false; // the station closed the connection

    net_client() = default;
    net_client(const net_client&) = delete;
    net_client& operator=(const net_client&) = delete;
    ~net_client() { hang_up(); }

    bool connect(int port, const char* from = "127.0.0.1") {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        sockaddr_in src{};
        src.sin_family = AF_INET;
        ::inet_pton(AF_INET, from, &src.sin_addr);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&src), sizeof src) != 0) return false;
        sockaddr_in dst{};
        dst.sin_family = AF_INET;
        dst.sin_port = htons(static_cast<uint16_t>(port));
        ::inet_pton(AF_INET, "127.0.0.1", &dst.sin_addr);
        return ::connect(fd, reinterpret_cast<sockaddr*>(&dst), sizeof dst) == 0;
    }
    void hang_up() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    bool send_raw(const std::string& bytes) {
        return fd >= 0 && ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
                              static_cast<ssize_t>(bytes.size());
    }
    bool say(const std::string& line) { return send_raw(line + "\r\n"); }
    // Reads what came within `ms`; false once the station closed.
    bool pump(int ms) {
        if (fd < 0 || closed) return false;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, ms) <= 0) return true;
        char buf[4096];
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) {
            closed = true;
            return false;
        }
        got.append(buf, static_cast<size_t>(n));
        return true;
    }
    // Waits up to `seconds` for `text` after what was matched before; the
    // text from there to its end, or empty when it did not come.
    std::string until(const std::string& text, int seconds = 30) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        for (;;) {
            if (size_t at = got.find(text, seen); at != std::string::npos) {
                std::string part = got.substr(seen, at + text.size() - seen);
                seen = at + text.size();
                return part;
            }
            if (std::chrono::steady_clock::now() >= end || !pump(100)) {
                if (size_t at = got.find(text, seen); at != std::string::npos) continue;
                return "";
            }
        }
    }
    // Waits up to `seconds` for the station to close the connection.
    bool wait_closed(int seconds = 30) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!closed && std::chrono::steady_clock::now() < end) pump(100);
        return closed;
    }
};

} // namespace e2e
