// The word-command driver (see word.h): start-up, the in-band codes as
// command lines, the status bytes and the driver record.
#include "controller/word/word.h"

#include "controller/charq.h"
#include "core/settings.h"
#include "core/state.h"
#include "platform/serial.h"

#include <cstdio>

word_state word;

namespace {

constexpr uint8_t WRU = 0x17;       // who-are-you on this controller's wire
constexpr uint8_t MUTILATED = 0x1A; // a character the air mangled

bool raw(uint8_t b) {
    return sio_raw_write(word.t.port, b);
}
bool raw_line(const char* text) {
    return sio_raw_line(word.t.port, text);
}

bool rx_byte(uint8_t b) {
    if (b == MUTILATED) b = '_';
    if (b & 0x80) return word_status_byte(b);
    word.t.aab_due = b == WRU && lnk.link_mode == LM_ARQ && core.monitoring == 0;
    stx_received(word.t, b == WRU ? '$' : b);
    return true;
}

uint8_t encode(int16_t c) {
    return c == 0x0F ? WRU : static_cast<uint8_t>(c);
}

// The set-up once the port is open; a line that gives up skips the rest,
// which runs again once the controller answers.
void setup() {
    serial_get().set_line(SIO_1200); // functions 9 and 6: nothing
    sio_drain();
    stx_build_answerback(word.t);
    char lca[16], thr[24];
    std::snprintf(lca, sizeof lca, "LCA %d\r\n", settings.lowercase ? 1 : 0);
    std::snprintf(thr, sizeof thr, "THR %d\r\n", settings.amt_d);
    for (const char* line :
         {"\033ECHO 0\r\n", "SEL ", static_cast<const char*>(settings.myselcal), "\r\nTIM 90\r\n",
          "LIN 0\r\n", "WRU 0\r\n", "NEW 0\r\n", static_cast<const char*>(lca), "LFA 0\r\n",
          static_cast<const char*>(thr), "STA\r\n"})
        if (!raw_line(line)) return;
}

const stx_ops ops = {
    .putc = word_putc,
    .rx_byte = rx_byte,
    .take_pending = nullptr,
    .encode = encode,
    .setup = setup,
};

// 0x02: RTTY when armed, else the turn or an FEC transmission while receiving.
void transmit() {
    if (word.rtty_armed) {
        word.rtty_armed = 0;
        if (raw_line("\033RTTY\r\n")) raw(0x02);
    } else if (lnk.sending == 0) {
        if (lnk.link_mode == LM_FEC)
            raw_line("\033FEC\r\n");
        else if (lnk.link_mode == LM_ARQ)
            raw(0x03);
    }
}

void selcal_char(int16_t ch) {
    word.selcal[word.selcal_pos++] = static_cast<char>(ch);
    if (word.selcal_pos < 4) return;
    word.selcal_pos = -1;
    word.selcal[4] = 0;
    if (raw_line("\033ARQ ") && raw_line(word.selcal)) raw_line("\r\nSTA\r\n");
}

// The letter after an ESC.
void command_letter(int16_t ch) {
    word.esc_flag = 0;
    if (ch == 'A') {
        // Standby is the whole set-up again; nothing queued before it is sent after.
        charq_clear(word.t.tx_q);
        charq_clear(word.t.hold_q);
        word_init();
    } else if (ch == 'R') {
        word.rtty_armed = 1;
    }
}

void quiet() {
    raw_line("\033SEL XXXX\r\n"); // no caller reaches the station
}

} // namespace

bool word_status_byte(uint8_t b) {
    if (b == word.t.last_status) return false;
    word.t.last_status = b;
    lnk.link_changed = 1;
    const int16_t st = b & 0x07;
    lnk.link_status = st >= LS_SBY ? static_cast<int16_t>(LS_SBY) : st;
    lnk.sending = (b >> 3) & 1;
    auto standby = [](int16_t status) {
        lnk.link_status = status;
        lnk.sending = 0;
        lnk.link_mode = LM_FEC;
    };
    switch ((b >> 4) & 0x07) {
    case 0: standby(LS_ESC); break;
    case 1:
    case 7: standby(LS_SBY); break;
    case 2:
    case 5: lnk.link_mode = LM_ARQ; break;
    case 3: lnk.link_mode = LM_FEC; break;
    case 4: lnk.link_mode = LM_TTY; break;
    case 6: lnk.link_mode = LM_CW; break;
    }
    return true;
}

void word_reset() {
    stx_state t = word.t;
    stx_reset(t);
    word = word_state{};
    word.t = t;
}

void word_init() {
    stx_create(word.t);
    if (settings.amtport < 0) return;
    sio_open(word.t.port);
    setup();
}

void word_putc(int16_t ch) {
    if (settings.amtport < 0 || !word.t.tx_q || ch == 0) return;
    switch (ch) {
    case 0x01: word.selcal_pos = 0; return;
    case 0x02: transmit(); return;
    case 0x03: raw(0x02); return;
    case 0x06: raw_line("\033LISTEN\r\n"); return;
    case 0x1B: word.esc_flag = 1; return;
    case 0x7F: raw(0x7F); return;
    default: break;
    }
    if (word.esc_flag) {
        command_letter(ch);
        return;
    }
    if (word.selcal_pos >= 0) {
        selcal_char(ch);
        return;
    }
    stx_queue_text(word.t, ch);
}

void word_abort(int16_t flag) {
    if (settings.amtport < 0 || !word.t.tx_q) return;
    word.esc_flag = 0;
    stx_abort(word.t, flag);
}

void word_poll() {
    if (settings.amtport < 0 || !word.t.tx_q) return;
    stx_poll(word.t, ops);
}

const ctl_driver word_driver = {
    .name = "word-command",
    .init = word_init,
    .shutdown = quiet,
    .putc = word_putc,
    .abort = word_abort,
    .getc = [] { return stx_getc(word.t); },
    // The controller does lower case: the echo is shown as sent.
    .get_echo = [] { return ctl_take_received(word.t.echo_q); },
    .poll = word_poll,
    .suspend = quiet,
    .resume = word_init,
    .local_key = [](int16_t key) { stx_local_key(word.t, key, word_abort); },
    .wait_fd = [] { return serial_get().wait_fd(); },
    .reset = word_reset,
};
