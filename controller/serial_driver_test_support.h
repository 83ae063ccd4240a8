// The escape-command or word-command build's driver installed on a fake
// serial port with a fake clock and keyboard, the settings at that build's
// defaults, for the drivers' tests.
#pragma once
#include "controller/ctl.h"
#include "controller/ctl_test_support.h"
#include "core/build.h"
#include "core/settings.h"
#include "core/state.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/serial.h"
#include "program/reset.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

class serial_driver_fixture : public ::testing::Test, protected ctl_test_support {
  protected:
    fake_serial port;
    fake_clock clk;
    fake_keyboard keys;

    // The build under test: its driver and its setting defaults.
    virtual const build_info& program() const = 0;
    const build_info* saved_build = nullptr;

    void SetUp() override {
        saved_build = build;
        build = &program();
        ctl_install(build->driver);
        reset_all();
        settings.alog[0] = 0;
        settings.amtport = 0;
        std::strcpy(settings.mycall, "N0CALL");
        std::strcpy(settings.myselcal, "NCLL");
        core.now = 1000;
        serial_install(&port);
        clock_install(&clk);
        kbd_install(&keys);
        ctl_init();
        port.out.clear();
    }
    void TearDown() override {
        build = saved_build;
        ctl_install(nullptr);
        kbd_install(nullptr);
        clock_install(nullptr);
        serial_install(nullptr);
    }

    // Polls at the current second: the status request of this second goes
    // with the first; then the queues move one character a poll.
    void run(int polls = 200) {
        for (int i = 0; i < polls; ++i) ctl_poll();
    }
    void next_second() {
        ++core.now;
        run();
    }
    // What the controller was given since the last call, status requests
    // (0x05) left out.
    std::string sent() {
        std::string s;
        for (uint8_t b : port.out)
            if (b != 0x05) s += static_cast<char>(b);
        port.out.clear();
        return s;
    }
    // Bytes from the controller, read by the polls that follow.
    void from_controller(const std::string& bytes) {
        port.feed(bytes);
        run(5);
    }
    void hostile_stream(unsigned seed, int bytes, int16_t max_mode) {
        ctl_test_support::hostile_stream(
            seed, bytes, [this](uint8_t b) { port.in.push_back(b); }, LS_ESC, max_mode);
    }
};
