// The received stream and the echo stream.
#include "channel/channel.h"

#include "console/layout.h"
#include "controller/ctl.h"
#include "core/state.h"

#include <cstring>

channel_state chn;

namespace {

// Characters a received 0x18 discards at most: more than the drivers'
// received queues hold.
constexpr int can_discard_max = 4000;

void rx_clear() {
    chn.rx_len = 0;
    chn.rx_line[0] = '\0';
}

// The handler may send, and sending flushes the received side: it gets a
// copy, and the line is empty again before it runs.
void line_done() {
    char line[RX_LINE_MAX + 1];
    std::memcpy(line, chn.rx_line, static_cast<size_t>(chn.rx_len));
    line[chn.rx_len] = '\0';
    rx_clear();
    if (auto handler = core.fwd_active ? chn.afwd_line : chn.mbo_line) handler(line);
}

void show(int16_t ch) {
    if (!con.chan_wdo) return;
    wputc(con.chan_wdo, ch);
    wselect(con.kbd_wdo);
}

} // namespace

void rx_char(int16_t ch) {
    if (ch == 0x18) {
        // What has come in is discarded, up to a bound: a link that sends
        // without pause has a character for every poll.
        ctl_poll();
        for (int n = 0; n < can_discard_max && ctl_getc(); ++n) ctl_poll();
        rx_clear();
        chn.activity_time = core.now;
        return;
    }
    if (core.greet_state != 0) {
        rx_clear();
        return;
    }
    if (ch == 0x07) ch = '\'';
    show(ch);
    if (ch != '\n') {
        if (chn.rx_len < RX_LINE_MAX) {
            chn.rx_line[chn.rx_len++] = static_cast<char>(ch);
            chn.rx_line[chn.rx_len] = '\0';
        }
        return;
    }
    chn.activity_time = core.now;
    line_done();
}

void tx_echo(int16_t ch) {
    show(ch);
    if (chn.echo_last == '+' && ch == '?' && con.chan_wdo) {
        wputs(con.chan_wdo, "\r\n");
        wselect(con.kbd_wdo);
    }
    chn.echo_last = ch;
}

void channel_reset() {
    chn = channel_state{};
}
