// A PCI-3000 driver installed on a fake card with a fake clock and keyboard,
// for the driver's tests.
#pragma once
#include "controller/ctl_test_support.h"
#include "controller/pci3000/pci3000.h"
#include "core/settings.h"
#include "core/state.h"
#include "platform/clock.h"
#include "platform/fake_card.h"
#include "platform/ioport.h"
#include "platform/keyboard.h"
#include "program/reset.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

class pci3000_fixture : public ::testing::Test, protected ctl_test_support {
  protected:
    fake_card card;
    fake_clock clk;
    fake_keyboard keys;

    void SetUp() override {
        reset_all();
        settings.alog[0] = 0;
        settings.amtport = 0;
        settings.aab = 1;
        settings.amt_d = 3;
        settings.lowercase = 0;
        std::strcpy(settings.mycall, "N0CALL");
        std::strcpy(settings.myselcal, "NCLL");
        core.now = 1000;
        ioport_install(&card);
        clock_install(&clk);
        kbd_install(&keys);
        ctl_install(&pci3000_driver);
        pci_reset();
        pci_init();
        card.written.clear();
        run(); // the first room report is in
        card.written.clear();
    }
    void TearDown() override {
        wait_capped(0); // a poll request of the card does not outlive the test
        ctl_install(nullptr);
        kbd_install(nullptr);
        clock_install(nullptr);
        ioport_install(nullptr);
    }

    // Polls at the current second until the card has nothing more for the program.
    void run(int polls = 50) {
        for (int i = 0; i < polls; ++i) ctl_poll();
    }
    // The next clock second, and polls in it.
    void next_second() {
        ++core.now;
        run();
    }
    // What the card was given since the last call, room requests left out.
    std::string sent() {
        std::string s = card.sent_without_room_requests();
        card.written.clear();
        return s;
    }
    // One main-loop pass on the fake clock, the idle wait after it when it
    // moved nothing; true when it was busy. poll_ms: what the poll took.
    bool pass() {
        core.pass_busy = 0;
        core.now = clk.wall();
        const int64_t t0 = clk.mono_ms();
        ctl_poll();
        poll_ms = clk.mono_ms() - t0;
        drain_rx();
        drain_echo();
        const bool busy = core.pass_busy != 0;
        if (!busy) idle_wait_until_due();
        return busy;
    }
    int64_t poll_ms = 0; // the clock time the last pass's poll took

    // Status reports from the card, each read by a poll.
    void report(std::initializer_list<uint8_t> bytes) {
        card.feed(bytes);
        run();
    }
};
