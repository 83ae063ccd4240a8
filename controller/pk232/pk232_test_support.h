// A PK-232 driver installed on a fake serial port with a fake clock and
// keyboard, for the driver's tests.
#pragma once
#include "controller/pk232/pk232.h"
#include "core/settings.h"
#include "core/state.h"
#include "logs/log.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/serial.h"
#include "program/reset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

class pk232_fixture : public ::testing::Test {
  protected:
    fake_serial port;
    fake_clock clk;
    fake_keyboard keys;

    void SetUp() override {
        reset_all();
        settings.alog[0] = 0;
        settings.amtport = 0;
        std::strcpy(settings.mycall, "N0CALL");
        std::strcpy(settings.myselcal, "NCLL");
        core.now = 1000;
        serial_install(&port);
        clock_install(&clk);
        kbd_install(&keys);
        ctl_install(&pk232_driver);
        pk_reset();
        pk_init(); // queues exist from here on; the controller answers nothing yet
        port.out.clear();
        pk.reply_seen = 1;
        pk.last_op_poll = core.now;
        pk.last_exchange = core.now;
    }
    void TearDown() override {
        ctl_install(nullptr);
        kbd_install(nullptr);
        clock_install(nullptr);
        serial_install(nullptr);
    }

    // The controller sends a block of `type` with `text`.
    void from_controller(char type, const std::string& text) {
        port.in.push_back(0x01);
        port.in.push_back(static_cast<uint8_t>(type));
        for (char c : text) port.in.push_back(static_cast<uint8_t>(c));
        port.in.push_back(0x17);
    }
    // Polls until the controller's bytes are read and parsed; the clock stands.
    void read_all() {
        for (int i = 0; i < 1000 && !port.in.empty(); ++i) pk_pump();
        ctl_poll();
    }
    void status(const std::string& op) {
        from_controller('O', op);
        read_all();
    }
    // Runs polls at the current second until nothing more leaves.
    void run() {
        for (int i = 0; i < 200; ++i) {
            ctl_poll();
            for (int j = 0; j < 1000 && charq_peek(pk.host_q); ++j) pk_pump();
        }
    }
    // The blocks written since the last call, each without its SOH bytes and ETB.
    std::vector<std::string> blocks() {
        std::vector<std::string> b;
        std::string cur;
        bool in = false;
        for (uint8_t c : port.out) {
            if (c == 0x01) {
                in = true;
                cur.clear();
            } else if (c == 0x17 && in && !(cur.size() && cur.back() == 0x10)) {
                b.push_back(cur);
                in = false;
            } else if (in) {
                cur += static_cast<char>(c);
            }
        }
        port.out.clear();
        return b;
    }
    std::string drain_rx() {
        std::string s;
        while (int16_t c = ctl_getc()) s += static_cast<char>(c);
        return s;
    }
    std::string drain_echo() {
        std::string s;
        while (int16_t c = ctl_get_echo()) s += static_cast<char>(c);
        return s;
    }
    void link(int16_t mode, int16_t st, int16_t snd) {
        lnk.link_mode = mode;
        lnk.link_status = st;
        lnk.sending = snd;
    }
};

// A PK-232 on the fake port: answers every command block at once (the
// status request with its report), keeps the text of data blocks in a
// transmit buffer of the real unit's size, which drops what does not fit,
// and sends it on the air at a set speed while its station holds the turn,
// echoing what went as the unit does with echo-as-sent on.
struct pk232_unit : fake_serial {
    bool we_send = false;     // this station holds the turn
    bool arq = true;          // an ARQ link, else FEC
    size_t buffer_max = 8000; // the unit's transmit buffer
    int chars_per_cycle = 3;  // characters on the air per 450 ms
    std::string buffer;       // text given, not yet on the air
    std::string air;          // text on the air, in order
    std::string commands;     // command blocks, each followed by a blank
    size_t dropped = 0, buffer_peak = 0;
    int64_t next_ms = 0;

    std::string report() const {
        return std::string(arq ? "OPAC" : "OPFE") + (we_send && !buffer.empty() ? '4' : '3') +
               (we_send ? 'S' : 'R');
    }
    void write(uint8_t b) override {
        fake_serial::write(b);
        if (dle_) {
            dle_ = false;
            block_ += static_cast<char>(b);
        } else if (b == 0x01) {
            block_.clear();
        } else if (b == 0x10) {
            dle_ = true;
        } else if (b != 0x17) {
            block_ += static_cast<char>(b);
        } else if (block_.size() >= 1) {
            const char type = block_[0];
            const std::string data = block_.substr(1);
            if (type == 'O') {
                commands += data + " ";
                if (data == "TC" || data == "AM") buffer.clear();
                if (data == "AG" && arq) we_send = true; // a forced change-over
                answer(data.substr(0, 2) == "OP" ? report() : data.substr(0, 2) + '\0');
            } else if (type == ' ') {
                for (char c : data)
                    if (buffer.size() < buffer_max)
                        buffer += c;
                    else
                        ++dropped;
                buffer_peak = std::max(buffer_peak, buffer.size());
            }
            block_.clear();
        }
    }
    // The clock moved on to `ms`: a cycle's characters go on the air.
    void tick(int64_t ms) {
        if (!we_send) next_ms = ms;
        for (; we_send && next_ms <= ms; next_ms += 450) {
            const std::string out = buffer.substr(0, static_cast<size_t>(chars_per_cycle));
            buffer.erase(0, out.size());
            air += out;
            if (!out.empty()) send_block('/', out);
        }
    }
    void answer(const std::string& text) { send_block('O', text); }
    void send_block(char type, const std::string& data) {
        in.push_back(0x01);
        in.push_back(static_cast<uint8_t>(type));
        for (char c : data) {
            if (c == 0x01 || c == 0x10 || c == 0x17) in.push_back(0x10);
            in.push_back(static_cast<uint8_t>(c));
        }
        in.push_back(0x17);
    }

  private:
    std::string block_;
    bool dle_ = false;
};

// The driver on a pk232_unit under main-loop passes with the fake clock.
class pk232_unit_fixture : public pk232_fixture {
  protected:
    pk232_unit unit;
    void SetUp() override {
        pk232_fixture::SetUp();
        serial_install(&unit);
    }
    // Main-loop passes for `ms` of the clock: the poll, the received and
    // echoed text drained, the idle wait after a pass that moved nothing,
    // and the unit's air time.
    void loop(int64_t ms) {
        const int64_t end = clk.mono_ms() + ms;
        for (int n = 0; clk.mono_ms() < end && n < 200'000; ++n) pass();
    }
    void pass() {
        core.pass_busy = 0;
        core.now = clk.wall();
        ctl_poll();
        while (int16_t c = ctl_getc()) {
            received += static_cast<char>(c);
            core.pass_busy = 1;
        }
        while (ctl_get_echo()) core.pass_busy = 1;
        if (!core.pass_busy) idle_wait_until_due();
        unit.tick(clk.mono_ms());
    }
    std::string received;
};
