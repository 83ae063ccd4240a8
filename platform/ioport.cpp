// The real I/O ports: ioperm() and inb/outb where the machine has x86 port
// I/O, and ports that are always refused elsewhere.
#include "platform/ioport.h"

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>

#include <cerrno>
#include <cstring>

namespace {
class real_ports : public io_ports {
  public:
    bool open(uint16_t base, int count) override {
        if (::ioperm(base, static_cast<unsigned long>(count), 1) == 0) return granted_ = true;
        why_ = std::strerror(errno);
        if (errno == EPERM) why_ += " (needs root or the capability CAP_SYS_RAWIO)";
        return false;
    }
    std::string why() const override { return why_; }
    // Without the permission a port access would end the process: nothing then.
    uint8_t in(uint16_t port) override { return granted_ ? ::inb(port) : 0xFF; }
    void out(uint16_t port, uint8_t value) override {
        if (granted_) ::outb(value, port);
    }

  private:
    std::string why_;
    bool granted_ = false;
};
} // namespace

#else

namespace {
class real_ports : public io_ports {
  public:
    bool open(uint16_t, int) override { return false; }
    std::string why() const override { return "this machine has no I/O ports"; }
    uint8_t in(uint16_t) override { return 0xFF; }
    void out(uint16_t, uint8_t) override {}
};
} // namespace

#endif

namespace {
real_ports the_real_ports;
io_ports* current = &the_real_ports;
} // namespace

io_ports& ioport_get() {
    return *current;
}

void ioport_install(io_ports* p) {
    current = p ? p : &the_real_ports;
}
