// A station in-process for tests: settings at their defaults with no
// controller (AMTPORT -1), the screen laid out on the cell buffer, a fake
// clock, keyboard and process, empty channel streams and logs, and a
// recorder in place of the command interpreter.
#pragma once
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/process.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

class station_test : public ::testing::Test {
  protected:
    fake_clock clk;
    fake_keyboard kb;
    fake_process proc;
    static std::vector<std::string> lines;     // lines handed to the interpreter
    static std::vector<std::string> fwd_lines; // lines handed to the forwarding dialogue

    void SetUp() override;
    void TearDown() override;

    // Everything the controller was given to send, as the echo returns it
    // (drained; with LOWERCASE 0 in small letters).
    static std::string echoed();
    // Screen rows as text, trailing blanks cut.
    static std::string row(int r);
    // Rows from..to joined with '\n'.
    static std::string rows(int from, int to);
    // n passes of the main loop.
    static void passes(int n = 1);
};

// A controller that records what the program gives it (AMTPORT 0): text and
// codes in `sent`, ctl_abort flags in `aborts`; received text comes from `rx`.
struct recording_controller {
    static std::string sent;
    static std::string aborts;
    static std::string rx;
    // Installs it and sets AMTPORT 0; the station fixture removes it again.
    static void install();
};
