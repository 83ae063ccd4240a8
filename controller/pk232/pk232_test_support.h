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
