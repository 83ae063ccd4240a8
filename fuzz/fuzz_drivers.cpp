// Fuzz targets of the four controllers' byte streams, each on its driver
// tests' fixture (fake serial port or fake card, fake clock and keyboard).
// The first byte of an input sets the lower-case setting and the link the
// driver starts on; the rest arrives from the controller, a byte a poll,
// while the mailbox sends text of its own and the clock moves on.
#include "fuzz/targets.h"

#include "controller/pci3000/pci3000_test_support.h"
#include "controller/pk232/pk232_test_support.h"
#include "controller/serial_driver_test_support.h"

#include <string>

namespace {

// The link state a driver reports stays in range; what reaches the received
// text is printable (`text_printable`).
void check_link(int16_t max_status, int16_t max_mode) {
    if (lnk.link_status < 0 || lnk.link_status > max_status)
        fuzz_fail("driver: link status out of range");
    if (lnk.link_mode < 0 || lnk.link_mode > max_mode) fuzz_fail("driver: link mode out of range");
    if (lnk.sending != 0 && lnk.sending != 1) fuzz_fail("driver: sending is neither 0 nor 1");
}

void check_text(const std::string& got) {
    for (char c : got) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (!(u == '\n' || u == '\r' || (u >= 0x20 && u < 0x80)))
            fuzz_fail("driver: a control byte reached the received text");
    }
}

std::string drain_rx() {
    std::string s;
    for (int i = 0; i < 100000; ++i) {
        const int16_t c = ctl_getc();
        if (!c) break;
        s += static_cast<char>(c);
    }
    return s;
}

void drain_echo() {
    for (int i = 0; i < 100000 && ctl_get_echo(); ++i) {
    }
}

// The stream: every byte fed, then `poll`; every 7th also given to send;
// the clock moves a second every 50 bytes.
template <class Feed, class Poll>
void run_stream(const uint8_t* data, size_t size, fake_clock& clk, Feed feed, Poll poll,
                int16_t max_status, int16_t max_mode, bool printable) {
    for (size_t i = 0; i < size; ++i) {
        feed(data[i]);
        if (i % 7 == 0) ctl_putc(static_cast<int16_t>(static_cast<int8_t>(data[i] ^ 0x5A)));
        if (i % 50 == 49) {
            ++core.now;
            clk.advance_ms(1000);
        }
        poll();
        const std::string got = drain_rx();
        if (printable) check_text(got);
        drain_echo();
        check_link(max_status, max_mode);
    }
}

struct pk232_run : pk232_fixture {
    void TestBody() override {}
    void go(const uint8_t* data, size_t size) {
        SetUp();
        settings.lowercase = data[0] & 1;
        lnk.link_mode = LM_ARQ;
        lnk.link_status = (data[0] >> 1) & 7;
        run_stream(
            data + 1, size - 1, clk, [this](uint8_t b) { port.in.push_back(b); },
            [] {
                for (int j = 0; j < 50 && charq_peek(pk.host_q); ++j) pk_pump();
                pk_pump();
                ctl_poll();
            },
            LS_ESC, LM_CW, false);
        TearDown();
    }
};

struct pci3000_run : pci3000_fixture {
    void TestBody() override {}
    void go(const uint8_t* data, size_t size) {
        SetUp();
        settings.lowercase = data[0] & 1;
        run_stream(
            data + 1, size - 1, clk, [this](uint8_t b) { card.to_host.push_back(b); },
            [] { ctl_poll(); }, LS_SBY, LM_FEC, true);
        TearDown();
    }
};

struct serial_run : serial_driver_fixture {
    const build_info& which;
    explicit serial_run(const build_info& b) : which(b) {}
    const build_info& program() const override { return which; }
    void TestBody() override {}
    void go(const uint8_t* data, size_t size) {
        SetUp();
        settings.lowercase = data[0] & 1;
        run_stream(
            data + 1, size - 1, clk, [this](uint8_t b) { port.in.push_back(b); },
            [] { ctl_poll(); }, LS_ESC, LM_CW, true);
        TearDown();
    }
};

} // namespace

int fuzz_pk232(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    pk232_run().go(data, size);
    return 0;
}

int fuzz_pci3000(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    pci3000_run().go(data, size);
    return 0;
}

int fuzz_esc(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    serial_run(build_esc).go(data, size);
    return 0;
}

int fuzz_word(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    serial_run(build_word).go(data, size);
    return 0;
}
