// Tests of the store's console parts: a laid-out screen and a keyboard that
// records the screen at every key wait.
#pragma once
#include "console/layout.h"
#include "platform/cells.h"
#include "platform/keyboard.h"
#include "store/test_station.h"

#include <string>
#include <vector>

// Keys in `keys` come in while the program waits for them (hit() does not
// see them); keys in `ahead` were typed before and are waiting already.
struct peeking_keyboard : fake_keyboard {
    std::vector<std::string> screens;
    std::deque<uint16_t> ahead;
    bool hit() override { return !ahead.empty(); }
    uint16_t read() override {
        if (!ahead.empty()) {
            uint16_t k = ahead.front();
            ahead.pop_front();
            return k;
        }
        std::string s;
        for (int r = 1; r <= scr_rows; ++r) s += scr.row_text(r) + "\n";
        screens.push_back(s);
        return fake_keyboard::read();
    }
};

class store_console : public test_station {
  public:
    peeking_keyboard kb;
    void SetUp() override {
        test_station::SetUp();
        console_reset();
        screen_setup();
        wselect(con.kbd_wdo);
        kbd_install(&kb);
        open_mcf();
    }
    void TearDown() override {
        kbd_install(nullptr);
        console_reset();
        test_station::TearDown();
    }
    static std::string screen_text() {
        std::string s;
        for (int r = 1; r <= scr_rows; ++r) s += scr.row_text(r) + "\n";
        return s;
    }
};
