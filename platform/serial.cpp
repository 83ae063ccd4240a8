// The real serial port: a termios device opened without blocking, or a raw
// TCP connection ("tcp:HOST:PORT") to a network serial server.
//
// A device can go away while the program runs (a USB adapter pulled, the
// serial server restarted). The port then says so once, reports nothing to
// read and no transmitter, tries to open the device again once a second and
// says so when it is back. Its descriptor number stays the same throughout
// (an idle pipe stands in while the device is away), so the main loop's
// idle wait never polls a closed descriptor.
//
// A pseudo-terminal (an emulator, a bridge to a networked controller) that
// went away is gone for good, and the kernel hands its number to the next
// program that asks for one: another bridge, or an operator's own shell.
// So a pseudo-terminal is opened again only through a link that has been
// made anew since (the bridge's new device), never under its old name.
#include "platform/serial.h"

#include "platform/clock.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

std::string serial_device_name(const char* amtdev, int amtport) {
    if (amtdev && *amtdev) return amtdev;
    return "/dev/ttyS" + std::to_string(amtport < 0 ? 0 : amtport);
}

uint8_t serial_line_setting(int rate) {
    switch (rate) {
    case 1200: return SIO_1200;
    case 4800: return SIO_4800;
    case 9600: return SIO_9600;
    default: return SIO_2400;
    }
}

namespace {

constexpr int reopen_every_ms = 1000;

// The majors of pseudo-terminal slaves: 136 to 143.
bool is_pts_major(unsigned m) {
    return m >= 136 && m <= 143;
}

// The same file, not changed in its inode since: device, inode, change time.
bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_ctim.tv_sec == b.st_ctim.tv_sec &&
           a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

speed_t speed_of(uint8_t setting) {
    switch (setting & 0xE0) {
    case 0x80: return B1200;
    case 0xC0: return B4800;
    case 0xE0: return B9600;
    default: return B2400;
    }
}

// Opens a TCP connection without blocking for longer than `wait_ms`.
int tcp_connect(const std::string& hostport, int wait_ms, std::string& why) {
    auto colon = hostport.rfind(':');
    if (colon == std::string::npos) {
        why = "expected tcp:HOST:PORT";
        return -1;
    }
    std::string host = hostport.substr(0, colon), port = hostport.substr(colon + 1);
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    if (int rc = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &res); rc != 0) {
        why = ::gai_strerror(rc);
        return -1;
    }
    int fd = -1;
    why = "no address";
    for (addrinfo* a = res; a; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        int rc = ::connect(fd, a->ai_addr, a->ai_addrlen);
        if (rc != 0 && errno == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            int err = ETIMEDOUT;
            if (::poll(&p, 1, wait_ms) == 1) {
                socklen_t len = sizeof err;
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
            }
            rc = err == 0 ? 0 : -1;
            errno = err;
        }
        if (rc == 0) break;
        why = std::strerror(errno);
        ::close(fd);
        fd = -1;
    }
    ::freeaddrinfo(res);
    return fd;
}

class real_serial : public serial_port {
  public:
    ~real_serial() override {
        for (int fd : {fd_, idle_pipe_[0], idle_pipe_[1]})
            if (fd >= 0) ::close(fd);
    }
    // Opening the device the port already has (Channel Reset) keeps a
    // descriptor that still works, and opens a lost one again only where
    // the background reopen would: never a pseudo-terminal's old number.
    bool open(const std::string& device) override {
        if (fd_ >= 0 && device == device_) {
            if (!lost_) return true;
            if (!may_reopen()) {
                why_ = "the pseudo-terminal went away; waiting for its link to be made again";
                return false;
            }
        }
        device_ = device;
        int fd = open_device(2000);
        if (fd < 0) return false;
        adopt(fd);
        lost_ = false;
        return true;
    }
    std::string why() const override { return why_; }

    void set_line(uint8_t setting) override {
        line_ = setting;
        have_line_ = true;
        if (!lost_) apply_line();
    }

    uint16_t status() override {
        if (fd_ < 0) return 0;
        if (lost_) {
            try_reopen();
            if (lost_) return 0;
        }
        uint16_t st = cts() ? SIO_CTS : 0;
        pollfd p{fd_, POLLIN | POLLOUT, 0};
        if (::poll(&p, 1, 0) < 0) return st;
        if (in_pos_ == in_len_ && (p.revents & (POLLIN | POLLHUP | POLLERR))) fill();
        if (lost_) return 0;
        if (in_pos_ < in_len_) st |= SIO_RX_READY;
        if (p.revents & POLLOUT) st |= SIO_TX_READY;
        return st;
    }

    uint8_t read() override { return in_pos_ < in_len_ ? in_[in_pos_++] : 0; }

    void write(uint8_t b) override {
        if (fd_ < 0 || lost_) return;
        ssize_t n = ::write(fd_, &b, 1);
        if (n < 0 && errno != EAGAIN && errno != EINTR) lose(std::strerror(errno));
    }

    int wait_fd() const override { return fd_; }

    std::string take_event() override {
        std::string e;
        e.swap(event_);
        return e;
    }

  private:
    std::string device_, why_, event_;
    int fd_ = -1; // stable descriptor number
    int idle_pipe_[2] = {-1, -1};
    bool lost_ = false;
    bool is_tty_ = false;
    bool have_line_ = false;
    uint8_t line_ = SIO_2400;
    int64_t next_try_ms_ = 0;
    bool pts_ = false;         // the open device is a pseudo-terminal
    struct stat opened_as_ {}; // the configured name (lstat) when it was opened
    uint8_t in_[512];
    size_t in_pos_ = 0, in_len_ = 0;

    bool is_tcp() const { return device_.rfind("tcp:", 0) == 0; }

    int open_device(int wait_ms) {
        if (is_tcp()) return tcp_connect(device_.substr(4), wait_ms, why_);
        int fd = ::open(device_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            why_ = std::strerror(errno);
            return -1;
        }
        // A file is no controller: the set-up would be written into it.
        struct stat st {};
        if (::fstat(fd, &st) == 0 && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) {
            why_ = S_ISREG(st.st_mode) ? "a regular file, not a serial device"
                                       : "a directory, not a serial device";
            ::close(fd);
            return -1;
        }
        return fd;
    }

    // Puts a freshly opened descriptor in place, keeping the number.
    void adopt(int fd) {
        if (fd_ < 0) {
            fd_ = fd;
        } else if (fd != fd_) {
            ::dup3(fd, fd_, O_CLOEXEC);
            ::close(fd);
        }
        termios t{};
        is_tty_ = !is_tcp() && ::tcgetattr(fd_, &t) == 0;
        struct stat st {};
        pts_ = is_tty_ && ::fstat(fd_, &st) == 0 && is_pts_major(major(st.st_rdev));
        opened_as_ = {};
        if (!is_tcp()) ::lstat(device_.c_str(), &opened_as_);
        in_pos_ = in_len_ = 0;
        if (have_line_) apply_line();
    }

    void apply_line() {
        if (!is_tty_) return;
        termios t{};
        if (::tcgetattr(fd_, &t) != 0) return;
        ::cfmakeraw(&t);
        t.c_cflag &= static_cast<tcflag_t>(~(CSIZE | PARENB | CSTOPB | CRTSCTS));
        t.c_cflag |= CS8 | CLOCAL | CREAD;
        t.c_iflag &= static_cast<tcflag_t>(~(IXON | IXOFF | IXANY));
        t.c_cc[VMIN] = 0;
        t.c_cc[VTIME] = 0;
        ::cfsetispeed(&t, speed_of(line_));
        ::cfsetospeed(&t, speed_of(line_));
        ::tcsetattr(fd_, TCSANOW, &t);
    }

    // CTS from the modem lines; a device without them (a pseudo-terminal, a
    // TCP connection) counts as clear to send.
    bool cts() const {
        if (!is_tty_) return true;
        int bits = 0;
        if (::ioctl(fd_, TIOCMGET, &bits) != 0) return true;
        return (bits & TIOCM_CTS) != 0;
    }

    void fill() {
        ssize_t n = ::read(fd_, in_, sizeof in_);
        in_pos_ = 0;
        in_len_ = n > 0 ? static_cast<size_t>(n) : 0;
        if (n == 0)
            lose(is_tcp() ? "connection closed" : "device closed");
        else if (n < 0 && errno != EAGAIN && errno != EINTR)
            lose(std::strerror(errno));
    }

    void lose(const std::string& reason) {
        if (lost_) return;
        lost_ = true;
        in_pos_ = in_len_ = 0;
        if (idle_pipe_[0] < 0 && ::pipe2(idle_pipe_, O_CLOEXEC | O_NONBLOCK) != 0)
            idle_pipe_[0] = -1;
        if (idle_pipe_[0] >= 0) ::dup3(idle_pipe_[0], fd_, O_CLOEXEC);
        event_ = "\r\nSerial port " + device_ + " lost: " + reason + "\r\n";
        next_try_ms_ = clock_mono_ms() + reopen_every_ms;
    }

    // A lost pseudo-terminal comes back only behind a link made since it
    // was opened: a link made again is another file.
    bool may_reopen() const {
        if (!pts_) return true;
        struct stat now {};
        return ::lstat(device_.c_str(), &now) == 0 && S_ISLNK(now.st_mode) &&
               !same_file(now, opened_as_);
    }

    void try_reopen() {
        int64_t t = clock_mono_ms();
        if (t < next_try_ms_) return;
        next_try_ms_ = t + reopen_every_ms;
        if (!may_reopen()) return;
        int fd = open_device(200);
        if (fd < 0) return;
        lost_ = false;
        adopt(fd);
        event_ = "\r\nSerial port " + device_ + " back\r\n";
    }
};

real_serial the_real_serial;
serial_port* current = &the_real_serial;

} // namespace

serial_port& serial_get() {
    return *current;
}
void serial_install(serial_port* p) {
    current = p ? p : &the_real_serial;
}
std::unique_ptr<serial_port> serial_make_real() {
    return std::make_unique<real_serial>();
}
