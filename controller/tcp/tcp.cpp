// The network driver (see tcp.h): start-up, the in-band codes, writing the
// mailbox's text to the connection and the driver record.
#include "controller/tcp/tcp.h"

#include "controller/charq.h"
#include "controller/dial.h"
#include "controller/tcp/netusers.h"
#include "core/settings.h"
#include "core/state.h"
#include "platform/clock.h"
#include "platform/netsock.h"
#include "platform/private_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

tcp_state tcp;

namespace {

constexpr int16_t ready_limit = 100; // characters queued before tx_ready drops
constexpr int reads_per_poll = 4;    // reads of up to 512 bytes each poll

void notice(const char* text) {
    ctl_show(text);
}

// What start-up found about the listener: shown at the first poll, once the
// console's banner has been drawn, and again whenever the listener starts.
char listen_notice[320] = "";
void listen_said(const char* text) {
    std::snprintf(listen_notice, sizeof listen_notice, "%s", text);
}

bool linked() {
    return tcp.phase == TP_LINK;
}

void set_link(int16_t mode, int16_t status, int16_t sending) {
    if (lnk.link_mode == mode && lnk.link_status == status && lnk.sending == sending) return;
    lnk.link_mode = mode;
    lnk.link_status = status;
    lnk.sending = sending;
    lnk.link_changed = 1;
}

// The port NETPORT names: 1-65535; 0 for anything else.
int net_port() {
    char* end = nullptr;
    long p = std::strtol(settings.netport, &end, 10);
    return end != settings.netport && *end == 0 && p >= 1 && p <= 65535 ? static_cast<int>(p) : 0;
}

void start_listening() {
    char text[300];
    std::string why;
    const int port = net_port();
    if (port == 0) {
        std::snprintf(text, sizeof text, "Not listening: NETPORT %s is no port (1-65535)\r\n",
                      settings.netport);
        listen_said(text);
        return;
    }
    // Passwords that others may read are no passwords: no listener then.
    if (!private_check(NETUSERS_FILE, why)) {
        std::snprintf(text, sizeof text, "Not listening: %s\r\n", why.c_str());
        listen_said(text);
        return;
    }
    if (!net_get().listen(settings.netbind, port, why)) {
        std::snprintf(text, sizeof text, "Not listening on %s port %d: %s\r\n", settings.netbind,
                      port, why.c_str());
        listen_said(text);
        return;
    }
    tcp.listening = true;
    std::snprintf(text, sizeof text, "Listening on %s port %d\r\n", settings.netbind, port);
    listen_said(text);
}

// The next characters of tx_q into `out`, as they go on the network: a line
// feed as CR LF, CR dropped (the line feed brings its own). Stops after "+?"
// (the turn ends once it is written) and at the end code.
void take_text() {
    while (tcp.out_len < static_cast<int16_t>(sizeof tcp.out) - 2 && !tcp.end_due &&
           !tcp.turn_due) {
        const int16_t c = charq_get(tcp.tx_q);
        if (c == 0) return;
        if (c == 0x04) {
            tcp.end_due = 1;
            return;
        }
        if (c == 0x0D) continue;
        if (c == 0x0A) {
            tcp.out[tcp.out_len++] = '\r';
            charq_put('\r', tcp.echo_q);
        }
        tcp.out[tcp.out_len++] = static_cast<uint8_t>(c);
        charq_put(c, tcp.echo_q);
        if (tcp.prev_out == '+' && c == '?') tcp.turn_due = 1;
        tcp.prev_out = c;
    }
}

// Writes what `out` holds; false when the connection ended.
bool write_out() {
    if (tcp.out_len == 0) return true;
    const int k = net_get().write(tcp.h, tcp.out, tcp.out_len);
    if (k < 0) return false;
    if (k > 0) {
        std::memmove(tcp.out, tcp.out + k, static_cast<size_t>(tcp.out_len - k));
        tcp.out_len = static_cast<int16_t>(tcp.out_len - k);
        core.pass_busy = 1;
    }
    return true;
}

void output() {
    if (linked()) take_text();
    if (!write_out()) {
        tcp_drop(nullptr);
        return;
    }
    if (tcp.out_len > 0) {
        wait_poll_within(20); // the socket was full: try again soon
        return;
    }
    if (tcp.turn_due) {
        tcp.turn_due = 0;
        if (linked()) set_link(LM_ARQ, lnk.link_status, 0);
    }
    if (tcp.end_due || (tcp.phase == TP_CLOSE)) tcp_drop(nullptr);
}

void input() {
    uint8_t buf[512];
    for (int n = 0; n < reads_per_poll && tcp.h >= 0; ++n) {
        const int k = net_get().read(tcp.h, buf, sizeof buf);
        if (k < 0) {
            tcp.out_len = 0; // nobody to write to
            tcp_drop(nullptr);
            return;
        }
        if (k == 0) return;
        core.pass_busy = 1;
        if (tcp.phase != TP_CLOSE) tcp_input(buf, k);
    }
}

// The link status follows what is still to go: TFC while text waits, IDL
// when everything is written; tx_ready as in the serial builds.
void link_status() {
    if (!linked()) return;
    const bool waiting = charq_waiting(tcp.tx_q) > 0 || tcp.out_len > 0;
    set_link(LM_ARQ, waiting ? LS_TFC : LS_IDL, lnk.sending);
    if (lnk.tx_ready == 0 && !waiting) {
        lnk.tx_ready = 1;
        lnk.link_changed = 1;
        tcp.counter = 0;
    }
}

void command_letter(int16_t ch) {
    tcp.esc = 0;
    if (ch == 'A') {
        // Standby: whatever link there is ends now.
        charq_clear(tcp.tx_q);
        tcp.out_len = 0;
        tcp.rtty_armed = 0;
        if (tcp.h >= 0) tcp_drop(nullptr);
    } else if (ch == 'R') {
        tcp.rtty_armed = 1;
    }
}

void queue_text(int16_t ch) {
    tcp.lf_run = ch == 0x0A ? static_cast<int16_t>(tcp.lf_run + 1) : 0;
    if (tcp.lf_run > 2) return;
    charq_put(ch, tcp.tx_q);
    if (tcp.counter++ > ready_limit) lnk.tx_ready = 0;
}

} // namespace

void tcp_own(const char* text) {
    while (*text && tcp.out_len < static_cast<int16_t>(sizeof tcp.out))
        tcp.out[tcp.out_len++] = static_cast<uint8_t>(*text++);
}

void tcp_drop(const char* text) {
    if (tcp.h < 0) return;
    if (text) {
        tcp_own(text);
        write_out();
    }
    net_get().close(tcp.h);
    const bool was_linked = linked();
    const bool was_dialling = tcp.phase >= TP_DIAL_CALL;
    tcp.h = -1;
    tcp.phase = TP_NONE;
    tcp.out_len = 0;
    tcp.end_due = tcp.turn_due = 0;
    tcp.answer_len = 0;
    std::memset(tcp.answer, 0, sizeof tcp.answer);
    charq_clear(tcp.tx_q);
    char line[96];
    if (was_linked) {
        std::snprintf(line, sizeof line, "Connection of %s ended\r\n", lnk.net_call);
        notice(line);
    }
    if (was_dialling) {
        std::snprintf(line, sizeof line, "No link to %s\r\n", tcp.dial_call);
        notice(line);
    }
    tcp_dial_forget();
    lnk.net_call[0] = 0;
    tcp.call[0] = 0;
    set_link(LM_FEC, LS_SBY, 0);
}

void tcp_reset() {
    if (tcp.h >= 0) net_get().close(tcp.h);
    tcp_state fresh;
    fresh.tx_q = tcp.tx_q;
    fresh.rx_q = tcp.rx_q;
    fresh.echo_q = tcp.echo_q;
    tcp = fresh;
    listen_notice[0] = 0;
    for (charq* q : {tcp.tx_q, tcp.rx_q, tcp.echo_q})
        if (q) charq_clear(q);
}

void tcp_init() {
    ctl_dial_network = true;
    if (!tcp.tx_q) {
        tcp.tx_q = charq_new(2000);
        tcp.rx_q = charq_new(2000);
        tcp.echo_q = charq_new(2000);
    }
    if (settings.amtport < 0) return;
    if (!tcp.listening) start_listening();
    lnk.link_changed = 1; // the status line shows the link state from the start
}

void tcp_shutdown() {
    tcp_drop(linked() ? "\r\nStation closing\r\n" : nullptr);
}

void tcp_putc(int16_t ch) {
    if (settings.amtport < 0 || !tcp.tx_q || ch == 0) return;
    if (ch == 0x0F) ctl_aab_start(); // before anything else, in every state
    if (core.console_mode == CM_LOCAL) {
        // The operator plays the caller: the mailbox's text is shown, not sent.
        if (ch == 0x04) ctl_end_code();
        lnk.tx_ready = 1;
        if (ch == 0x0A || ch >= 0x20 || ch < 0) charq_put(ch, tcp.echo_q);
        return;
    }
    if (tcp.selcal_left > 0) {
        // The SELCAL itself means nothing here: the call goes to remote_call.
        if (--tcp.selcal_left == 0) tcp_dial();
        return;
    }
    switch (ch) {
    case 0x01: tcp.selcal_left = 4; return;
    case 0x02:
        notice(tcp.rtty_armed ? "No carrier test on a network link: nothing sent\r\n"
                              : "No FEC on a network link: nothing sent\r\n");
        tcp.rtty_armed = 0;
        return;
    case 0x03:
        if (linked() && lnk.sending == 0) set_link(LM_ARQ, lnk.link_status, 1);
        return;
    case 0x04:
        if (linked()) charq_put(0x04, tcp.tx_q);
        return;
    case 0x06: notice("No monitoring on a network link: nothing sent\r\n"); return;
    case 0x0F:
        // The network's answerback is the proved call.
        if (linked())
            for (const char* p : {static_cast<const char*>(lnk.net_call), "+?"})
                for (; *p; ++p) line_filter_put(tcp.rx_filter, *p, tcp.rx_q);
        return;
    case 0x18: charq_clear(tcp.tx_q); return;
    case 0x1B: tcp.esc = 1; return;
    case 0x7F: return;
    default: break;
    }
    if (tcp.esc) {
        command_letter(ch);
        return;
    }
    if (ch == 0x0A || ch == 0x09 || (ch >= 0x20 && ch <= 0x7E)) queue_text(ch);
}

void tcp_abort(int16_t flag) {
    if (settings.amtport < 0 || !tcp.tx_q) return;
    tcp.esc = 0;
    charq_clear(tcp.tx_q);
    if (linked()) tcp.out_len = 0;
    if (flag == 1) charq_puts("...\n", tcp.tx_q);
}

void tcp_poll() {
    if (settings.amtport < 0 || !tcp.tx_q) return;
    if (listen_notice[0]) {
        notice(listen_notice);
        listen_notice[0] = 0;
    }
    if (core.console_mode == CM_LOCAL) {
        lnk.tx_ready = 1;
        charq_clear(tcp.tx_q);
    }
    if (tcp.turn_in_due && linked()) {
        // The line with the other side's "+?" has been taken: the change-over.
        tcp.turn_in_due = 0;
        set_link(LM_ARQ, lnk.link_status, 1);
    }
    if (tcp.listening) tcp_accept();
    if (tcp.h >= 0) input();
    if (tcp.h >= 0) tcp_login_timer();
    if (tcp.h >= 0) output();
    link_status();
}

const ctl_driver tcp_driver = {
    .name = "network",
    .init = tcp_init,
    .shutdown = tcp_shutdown,
    .putc = tcp_putc,
    .abort = tcp_abort,
    .getc = [] { return ctl_take_received(tcp.rx_q); },
    .get_echo = [] { return ctl_take_received(tcp.echo_q); },
    .poll = tcp_poll,
    .suspend = nullptr,
    .resume = nullptr,
    .local_key = [](int16_t key) { ctl_queue_local_key(key, tcp.rx_q); },
    .wait_fd = [] { return net_get().wait_fd(); },
    .reset = tcp_reset,
};
