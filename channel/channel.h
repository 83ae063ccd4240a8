// The channel character streams: received text (shown in the channel window
// and collected into lines for the mailbox), the controller's echo of what
// went out on the air, and the transmit line editor that every text for the
// remote station passes (kbd_line.h).
#pragma once
#include <cstdint>

constexpr int RX_LINE_MAX = 95;   // received characters kept per line
constexpr int KBD_WORD_MAX = 127; // characters the editor holds before a hand-over

struct channel_state {
    char rx_line[RX_LINE_MAX + 1] = "";
    int16_t rx_len = 0;
    int16_t echo_last = 0;
    char kbd_word[KBD_WORD_MAX + 2] = "";
    int16_t kbd_len = 0;
    int16_t kbd_col = 0;
    int16_t kbd_last = 0;
    int64_t activity_time = 0; // last channel activity (the watchdog counts from it)
    // Where complete received lines go: the autoforward dialogue while
    // fwd_active is set, the command interpreter otherwise. The session and
    // the forwarding code install their handlers; unset ones drop the line.
    void (*mbo_line)(const char* line) = nullptr;
    void (*afwd_line)(const char* line) = nullptr;
};
extern channel_state chn;

// One received character (never 0).
void rx_char(int16_t ch);
// One character the controller reports as sent (never 0).
void tx_echo(int16_t ch);

// Back to the start-up state, handlers removed (tests).
void channel_reset();
