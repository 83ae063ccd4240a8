// The network driver's connections: accepting (the per-address limit,
// "Busy"), the telnet filter on the way in, and the proof of the caller's
// call before the link is reported up.
#include "controller/tcp/netusers.h"
#include "controller/tcp/password.h"
#include "controller/tcp/tcp.h"

#include "controller/charq.h"
#include "core/link.h"
#include "core/state.h"
#include "platform/netsock.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int accepts_per_poll = 8;
constexpr int16_t call_max = 16; // a longer answer to "Call: " is cut
constexpr int16_t sub_max = 64;
constexpr int16_t over_done = 1; // rx_prev after "+?": the line is ended  // bytes of a
                                 // subnegotiation before it counts as garbage

// Telnet: IAC starts a command; WILL, WONT, DO and DONT take one option
// byte; SB runs to IAC SE.
constexpr uint8_t IAC = 0xFF, SB = 0xFA, SE = 0xF0, WILL = 0xFB, DONT = 0xFE;
enum telnet_code : int16_t { T_DATA = 0, T_IAC, T_OPTION, T_SUB, T_SUB_IAC };

void set_sending(int16_t s) {
    if (lnk.sending == s) return;
    lnk.sending = s;
    lnk.link_changed = 1;
}

void ask_call() {
    tcp.phase = TP_CALL;
    tcp.prompt_time = core.now;
    tcp_own("Call: ");
}

void wipe_answer() {
    volatile char* p = tcp.answer;
    for (size_t i = 0; i < sizeof tcp.answer; ++i) p[i] = 0;
    tcp.answer_len = 0;
}

void refuse() {
    char line[96];
    std::snprintf(line, sizeof line, "Login incorrect from %s\r\n", tcp.peer);
    ctl_show(line);
    tcp.call[0] = 0;
    if (++tcp.tries >= TCP_TRIES) {
        tcp_own("Login incorrect\r\n");
        tcp.phase = TP_CLOSE;
        tcp.close_time = core.now;
        return;
    }
    tcp_own("Login incorrect\r\n");
    ask_call();
}

// The caller proved its call: the link is up.
void link_up() {
    tcp_link_up(tcp.call);
    tcp_own("\r\n"); // the caller's cue that the link is up
    char line[96];
    std::snprintf(line, sizeof line, "Link from %s (%s)\r\n", lnk.net_call, tcp.peer);
    ctl_show(line);
}

void check_password() {
    std::vector<net_entry> users;
    std::string why, hash;
    if (net_file_read(NETUSERS_FILE, users, why)) {
        if (const net_entry* e = net_file_find(users, tcp.call)) hash = e->rest;
    } else {
        std::string line = "NETUSERS: " + why + "\r\n";
        ctl_show(line.c_str());
    }
    // Checked also for an unknown call, against a decoy: the same delay.
    const bool ok = pw_verify(hash, std::string(tcp.answer, static_cast<size_t>(tcp.answer_len)));
    wipe_answer();
    if (ok)
        link_up();
    else
        refuse();
}

// A whole answer of the proof.
void answer_done() {
    if (tcp.phase == TP_CALL) {
        const bool typed = tcp.answer_len > 0;
        const std::string call =
            net_call_form(std::string(tcp.answer, static_cast<size_t>(tcp.answer_len)));
        wipe_answer();
        if (!typed) {
            // An empty line: asked again, as a login prompt does.
            tcp_own("Call: ");
            return;
        }
        if (call.empty()) {
            // No call at all is a wrong answer.
            refuse();
            return;
        }
        std::snprintf(tcp.call, sizeof tcp.call, "%s", call.c_str());
        tcp.phase = TP_PASS;
        tcp.prompt_time = core.now;
        tcp_own("Password: ");
        return;
    }
    if (tcp.phase == TP_PASS) check_password();
}

// One byte of the caller's, telnet commands already taken out.
void data_byte(uint8_t b) {
    if (tcp.phase >= TP_DIAL_CALL) {
        tcp_dial_byte(b);
        return;
    }
    const bool cr = tcp.cr;
    tcp.cr = b == '\r';
    if (b == 0 || (b == '\n' && cr)) return; // CR NUL and CR LF: one line end
    const bool end = b == '\r' || b == '\n';
    if (tcp.phase == TP_LINK) {
        if (end) {
            // "+?" ended the line already (the line filter, as on the air).
            if (tcp.rx_prev != over_done) line_filter_put(tcp.rx_filter, 0x0A, tcp.rx_q);
            tcp.rx_prev = 0;
            return;
        }
        if (b < 0x20 || b > 0x7E) return;
        // The turn as on the air: while the other side's text comes in, it
        // holds the turn; its "+?" hands the turn to this station once the
        // line has been taken (on the air the change-over comes after the
        // line, and the forwarding dialogue relies on that). A caller who
        // types no "+?" gets its answer all the same: every command takes the
        // turn with the turn marker 0x03.
        set_sending(0);
        tcp.turn_in_due = 0;
        line_filter_put(tcp.rx_filter, b, tcp.rx_q);
        const bool over = tcp.rx_prev == '+' && b == '?';
        if (over) tcp.turn_in_due = 1;
        tcp.rx_prev = over ? over_done : b;
        return;
    }
    if (tcp.phase != TP_CALL && tcp.phase != TP_PASS) return;
    if (end) {
        answer_done();
        return;
    }
    const int16_t cap =
        tcp.phase == TP_CALL ? call_max : static_cast<int16_t>(sizeof tcp.answer - 1);
    if (b >= 0x20 && b <= 0x7E && tcp.answer_len < cap)
        tcp.answer[tcp.answer_len++] = static_cast<char>(b);
}

} // namespace

void tcp_link_up(const char* call) {
    tcp.phase = TP_LINK;
    std::snprintf(lnk.net_call, sizeof lnk.net_call, "%s", call);
    tcp.rx_filter = line_filter{};
    tcp.prev_out = 0;
    tcp.lf_run = 0;
    tcp.counter = 0;
    tcp.rx_prev = 0;
    tcp.turn_in_due = 0;
    charq_clear(tcp.tx_q);
    charq_clear(tcp.rx_q);
    lnk.link_mode = LM_ARQ;
    lnk.link_status = LS_IDL;
    lnk.sending = 0;
    lnk.tx_ready = 1;
    lnk.link_changed = 1;
}

void tcp_input(const uint8_t* buf, int n) {
    for (int i = 0; i < n && tcp.h >= 0 && tcp.phase != TP_CLOSE; ++i) {
        const uint8_t b = buf[i];
        switch (tcp.iac) {
        case T_IAC:
            tcp.iac = b == SB ? T_SUB : (b >= WILL && b <= DONT) ? T_OPTION : T_DATA;
            continue;
        case T_OPTION: tcp.iac = T_DATA; continue;
        case T_SUB:
            // A subnegotiation that never ends must not eat the caller's lines.
            if (++tcp.sub_len > sub_max) break;
            tcp.iac = b == IAC ? T_SUB_IAC : T_SUB;
            continue;
        case T_SUB_IAC: tcp.iac = b == SE ? T_DATA : T_SUB; continue;
        default: break;
        }
        tcp.iac = T_DATA;
        if (b == IAC) {
            tcp.iac = T_IAC;
            tcp.sub_len = 0;
            continue;
        }
        data_byte(b);
    }
}

void tcp_accept() {
    for (int n = 0; n < accepts_per_poll; ++n) {
        std::string peer;
        const int h = net_get().accept(peer);
        if (h < 0) return;
        core.pass_busy = 1;
        if (!net_rate_allow(tcp.rate, peer.c_str(), core.now)) {
            net_get().close(h);
            continue;
        }
        if (tcp.h >= 0) {
            static const char busy[] = "Busy\r\n";
            net_get().write(h, reinterpret_cast<const uint8_t*>(busy), sizeof busy - 1);
            net_get().close(h);
            continue;
        }
        tcp.h = h;
        std::snprintf(tcp.peer, sizeof tcp.peer, "%s", peer.c_str());
        tcp.tries = 0;
        tcp.cr = 0;
        tcp.iac = T_DATA;
        tcp.out_len = 0;
        tcp.end_due = tcp.turn_due = 0;
        wipe_answer();
        ask_call();
    }
}

void tcp_login_timer() {
    if (tcp.phase == TP_CLOSE && core.now > tcp.close_time + TCP_CLOSE_TIME) {
        tcp.out_len = 0;
        tcp_drop(nullptr);
        return;
    }
    if (tcp.phase >= TP_DIAL_CALL && core.now >= tcp.prompt_time + TCP_ANSWER_TIME) {
        tcp_drop(nullptr); // says that the call failed
        return;
    }
    if ((tcp.phase == TP_CALL || tcp.phase == TP_PASS) &&
        core.now >= tcp.prompt_time + TCP_ANSWER_TIME) {
        wipe_answer();
        tcp.tries = TCP_TRIES;
        tcp_drop("\r\nLogin incorrect\r\n");
    }
}
