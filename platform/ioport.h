// The I/O ports of a controller card plugged into the computer (the PCI-3000
// at 0x260-0x264): one byte in or out. The real ports need ioperm(), which
// needs CAP_SYS_RAWIO (root, or that file capability on the program); on a
// machine without x86 I/O ports, or without the permission, open() fails and
// the card counts as absent. Once the ports are granted the capability is
// dropped. Tests install fake_card (platform/fake_card.h).
#pragma once
#include <cstdint>
#include <string>

class io_ports {
  public:
    virtual ~io_ports() = default;
    // Access to `count` ports from `base`; false when refused, why() says why.
    virtual bool open(uint16_t base, int count) = 0;
    virtual std::string why() const = 0;
    virtual uint8_t in(uint16_t port) = 0;
    virtual void out(uint16_t port, uint8_t value) = 0;
};

// In a child between fork and exec: the real ports granted to the program
// are given up, so that no program it starts reaches the card.
void ioport_release_in_child();

// The ports the driver uses: the real ones unless a test installed others.
io_ports& ioport_get();
void ioport_install(io_ports* p); // null restores the real ports
