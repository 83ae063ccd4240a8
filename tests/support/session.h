// Tests of the session: a station in a scratch directory with its user
// register and message directory, a recording controller, an ARQ link up,
// and the real command interpreter and answerback hook installed.
#pragma once
#include "tests/support/scratch_dir.h"
#include "tests/support/station.h"

#include <cstdint>
#include <string>

struct session_test : station_test {
    scratch_dir dir;

    void SetUp() override {
        station_test::SetUp();
        start();
    }
    // Loads ORBE.CNF (TARN.CNF with mars) holding MYCALL=K9ABC, SIGNON=Welcome
    // and `config`, then opens the register and the directory.
    void start(bool mars = false, const std::string& config = "");
    // A fresh station for the next case of a table: program state reset,
    // configuration, register and directory removed, then start().
    void restart(bool mars = false, const std::string& config = "");
    // What went to the controller since the last call; `raw` keeps the turn
    // markers (0x03), which are dropped otherwise.
    static std::string sent(bool raw = false);
    // One received line, and what the mailbox sent in answer.
    static std::string answer(const char* line);
    static void add_user(const char* call, uint16_t flags = 0);
    // Logged in as W1XYZ (registered) through LOGIN; the report is drained.
    static void log_in(const char* call = "W1XYZ");
};
