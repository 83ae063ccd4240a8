// The real I/O ports: ioperm() and inb/outb where the machine has x86 port
// I/O, and ports that are always refused elsewhere.
#include "platform/ioport.h"

#if defined(__x86_64__) || defined(__i386__)
#include <linux/capability.h>
#include <sys/io.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// The ports granted, for ioport_release_in_child.
unsigned long granted_base = 0, granted_count = 0;

// CAP_SYS_RAWIO out of every set of this process once the ports are
// granted: nothing else in the program needs it, and no program it starts
// may inherit it. A restart (execv of the program) gets it again from the
// program file, or as root.
void drop_rawio() {
    __user_cap_header_struct head{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &head, data) != 0) return;
    const unsigned word = CAP_SYS_RAWIO / 32, bit = 1u << (CAP_SYS_RAWIO % 32);
    data[word].effective &= ~bit;
    data[word].permitted &= ~bit;
    data[word].inheritable &= ~bit;
    ::syscall(SYS_capset, &head, data);
    ::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_LOWER, CAP_SYS_RAWIO, 0, 0);
}

class real_ports : public io_ports {
  public:
    bool open(uint16_t base, int count) override {
        if (::ioperm(base, static_cast<unsigned long>(count), 1) == 0) {
            granted_base = base;
            granted_count = static_cast<unsigned long>(count);
            drop_rawio();
            return granted_ = true;
        }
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

void ioport_release_in_child() {
    if (granted_count) ::ioperm(granted_base, granted_count, 0);
}

#else

void ioport_release_in_child() {}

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
