// What every driver's tests need from the controller seam: the received and
// echoed text drained as the main loop drains it, and the link state set in
// one call. Fixtures inherit it.
#pragma once
#include "controller/ctl.h"
#include "core/link.h"
#include "core/state.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

struct ctl_test_support {
    static std::string drain_rx() {
        std::string s;
        while (int16_t c = ctl_getc()) s += static_cast<char>(c);
        return s;
    }
    static std::string drain_echo() {
        std::string s;
        while (int16_t c = ctl_get_echo()) s += static_cast<char>(c);
        return s;
    }
    static void link(int16_t mode, int16_t st, int16_t snd) {
        lnk.link_mode = mode;
        lnk.link_status = st;
        lnk.sending = snd;
    }

    // Random bytes of every value from the controller (`feed` hands one to
    // the fake), status bytes and control bytes mixed into text, a poll for
    // each, while the program sends random characters and drains as the main
    // loop does, slowly enough that the received queue fills. Nothing may
    // crash; the link state keeps values the status line can show
    // (`max_status`, `max_mode`); no status byte or control character but CR
    // and LF reaches the received text.
    template <class Feed>
    static void hostile_stream(unsigned seed, int bytes, Feed feed, int16_t max_status,
                               int16_t max_mode) {
        std::mt19937 rng(seed);
        std::uniform_int_distribution<int> any(0, 255);
        std::string got;
        for (int i = 0; i < bytes; ++i) {
            feed(static_cast<uint8_t>(any(rng)));
            if (i % 7 == 0) ctl_putc(static_cast<int16_t>(static_cast<int8_t>(any(rng))));
            if (i % 50 == 0) ++core.now;
            ctl_poll();
            if (i % 400 == 0) got += drain_rx();
            drain_echo();
            ASSERT_TRUE(lnk.link_status >= 0 && lnk.link_status <= max_status) << lnk.link_status;
            ASSERT_TRUE(lnk.link_mode >= 0 && lnk.link_mode <= max_mode) << lnk.link_mode;
            ASSERT_TRUE(lnk.sending == 0 || lnk.sending == 1) << lnk.sending;
        }
        got += drain_rx();
        for (char c : got) {
            unsigned char u = static_cast<unsigned char>(c);
            ASSERT_TRUE(u == '\n' || u == '\r' || (u >= 0x20 && u < 0x80))
                << "byte " << int(u) << " reached the received text";
        }
    }
};
