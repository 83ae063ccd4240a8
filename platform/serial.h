// The controller's serial port as the drivers see it: the services of the
// resident serial driver of the DOS program (presence, line set-up, status,
// read and write of one byte), none of which waits. The real port is a
// termios device or a raw TCP connection to a network serial server; tests
// use fake_serial.
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

// Status word bits (function 3).
constexpr uint16_t SIO_RX_READY = 0x0100; // a received byte is waiting
constexpr uint16_t SIO_TX_READY = 0x2000; // the transmitter can take a byte
constexpr uint16_t SIO_CTS = 0x0010;      // clear to send
// Line settings (function 0), PC serial BIOS coding: 8 data bits, no parity,
// 1 stop bit; bits 7-5 the speed.
constexpr uint8_t SIO_1200 = 0x83, SIO_2400 = 0xA3, SIO_4800 = 0xC3, SIO_9600 = 0xE3;

class serial_port {
  public:
    virtual ~serial_port() = default;
    // Function 4, the presence check: opens `device`. False when it cannot be
    // opened; why() then names the reason.
    virtual bool open(const std::string& device) = 0;
    virtual std::string why() const = 0;
    virtual void set_line(uint8_t setting) = 0; // function 0
    virtual uint16_t status() = 0;              // function 3
    virtual uint8_t read() = 0;                 // function 2: 0 when nothing waits
    virtual void write(uint8_t b) = 0;          // function 1
    // Descriptor that becomes readable when a byte arrives; -1 for none. It
    // keeps its number while the device is away and after it is reopened.
    virtual int wait_fd() const { return -1; }
    // One line for the operator when the device went away or came back since
    // the last call; empty otherwise.
    virtual std::string take_event() { return {}; }
};

// The device for the stored AMTPORT (counted from 0) when AMTDEV is empty:
// /dev/ttyS0, /dev/ttyS1, ...
std::string serial_device_name(const char* amtdev, int amtport);

// The line setting for a speed in bit/s; any other speed runs at 2400.
uint8_t serial_line_setting(int rate);

// The port the drivers use: the real one unless a test installed another.
serial_port& serial_get();
void serial_install(serial_port* p); // null restores the real port
// A real port of its own (tests of the real path on a pseudo-terminal).
std::unique_ptr<serial_port> serial_make_real();

// A scriptable port for tests: bytes to "receive" go into `in`, written bytes
// collect in `out`.
class fake_serial : public serial_port {
  public:
    bool present = true;
    bool cts = true;
    bool tx_ready = true;
    std::string device;
    std::vector<uint8_t> lines; // settings given to function 0, in order
    std::deque<uint8_t> in;
    std::vector<uint8_t> out;
    int status_calls = 0;

    bool open(const std::string& dev) override {
        device = dev;
        return present;
    }
    std::string why() const override { return "No such device"; }
    void set_line(uint8_t s) override { lines.push_back(s); }
    uint16_t status() override {
        ++status_calls;
        return static_cast<uint16_t>((in.empty() ? 0 : SIO_RX_READY) |
                                     (tx_ready ? SIO_TX_READY : 0) | (cts ? SIO_CTS : 0));
    }
    uint8_t read() override {
        if (in.empty()) return 0;
        uint8_t b = in.front();
        in.pop_front();
        return b;
    }
    void write(uint8_t b) override { out.push_back(b); }
    void feed(const std::string& s) { in.insert(in.end(), s.begin(), s.end()); }
    std::string written() const { return std::string(out.begin(), out.end()); }
};
