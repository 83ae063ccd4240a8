// The network driver calling a partner: the address and password from
// NETPARTNERS (the address may come from the call dialog instead), the
// connection, and this station's side of the partner's proof:
//
//   this station                            partner (hfmbx-tcp)
//   connects                  ------>
//                             <------       "Call: "
//   MYCALL CR LF              ------>
//                             <------       "Password: "
//   the password CR LF        ------>
//                             <------       CR LF: the link is up
//                                           ("Login incorrect" or "Busy": no link)
#include "controller/charq.h"
#include "controller/dial.h"
#include "controller/tcp/netusers.h"
#include "controller/tcp/tcp.h"
#include "core/settings.h"
#include "core/state.h"
#include "platform/netsock.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void say(const char* text) {
    ctl_show(text);
}

// "HOST:PORT" split; false when it is no such pair.
bool split_address(const std::string& addr, std::string& host, int& port) {
    // Splits at the last colon, so "[::1]:7300" gives host "::1" and port 7300; a leading colon
    // means no host.
    const size_t colon = addr.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    host = addr.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    char* end = nullptr;
    const std::string p = addr.substr(colon + 1);
    const long v = std::strtol(p.c_str(), &end, 10);
    // Refuses an empty port, trailing characters and anything outside 1-65535.
    if (p.empty() || *end != 0 || v < 1 || v > 65535) return false;
    port = static_cast<int>(v);
    return true;
}

void heard_clear() {
    tcp.heard_len = 0;
    tcp.heard[0] = 0;
}

// Searches all the text collected so far, so a prompt split over several reads is still found.
bool heard(const char* text) {
    return std::strstr(tcp.heard, text) != nullptr;
}

void send_line(const char* text) {
    tcp_own(text);
    tcp_own("\r\n");
}

} // namespace

// Zeroes each byte of the password through a volatile pointer, so the writes are not dropped as
// unused, and empties the partner's text.
void tcp_dial_forget() {
    volatile char* p = tcp.dial_pw;
    for (size_t i = 0; i < sizeof tcp.dial_pw; ++i) p[i] = 0;
    heard_clear();
}

void tcp_dial() {
    char line[200];
    const std::string call = net_call_form(core.remote_call);
    // There is one connection at a time, whether it was accepted or dialled.
    if (tcp.h >= 0) {
        say("A connection is up: no call\r\n");
        return;
    }
    std::vector<net_entry> partners;
    std::string why;
    if (!net_file_read(NETPARTNERS_FILE, partners, why)) {
        std::snprintf(line, sizeof line, "Not called: %s\r\n", why.c_str());
        say(line);
        return;
    }
    // An empty form means `remote_call` is no call, so there is nothing to look up.
    const net_entry* e = call.empty() ? nullptr : net_file_find(partners, call);
    if (!e) {
        std::snprintf(line, sizeof line, "Not called: no NETPARTNERS line for %s\r\n",
                      core.remote_call);
        say(line);
        return;
    }
    // "HOST:PORT PASSWORD" (the password may hold blanks).
    const size_t blank = e->rest.find_first_of(" \t");
    const std::string listed = e->rest.substr(0, blank);
    // For "host:7300  pass word", `listed` is "host:7300" and the password is "pass word"; with no
    // blank the password is empty and the call is refused below.
    const std::string pw =
        blank == std::string::npos ? "" : e->rest.substr(e->rest.find_first_not_of(" \t", blank));
    // An address from the call dialog replaces the listed one, but the password still comes from
    // NETPARTNERS.
    const std::string addr = ctl_dial_addr[0] ? std::string(ctl_dial_addr) : listed;
    std::string host;
    int port = 0;
    // A password of 128 characters or more is refused, so it is never cut when copied into
    // `dial_pw`.
    if (!split_address(addr, host, port) || pw.empty() || pw.size() >= sizeof tcp.dial_pw) {
        std::snprintf(line, sizeof line,
                      "Not called: %s needs HOST:PORT and a password in NETPARTNERS\r\n",
                      call.c_str());
        say(line);
        return;
    }
    const int h = net_get().connect(host, port, why);
    if (h < 0) {
        std::snprintf(line, sizeof line, "Not called: %s: %s\r\n", addr.c_str(), why.c_str());
        say(line);
        return;
    }
    tcp.h = h;
    std::snprintf(tcp.peer, sizeof tcp.peer, "%s", addr.c_str());
    std::snprintf(tcp.dial_call, sizeof tcp.dial_call, "%s", call.c_str());
    std::snprintf(tcp.dial_pw, sizeof tcp.dial_pw, "%s", pw.c_str());
    // From here `tcp_poll` feeds this connection's bytes through `tcp_input` to `tcp_dial_byte`,
    // and `prompt_time` starts the 60-second limit of `tcp_login_timer`.
    tcp.phase = TP_DIAL_CALL;
    tcp.prompt_time = core.now;
    tcp.out_len = 0;
    tcp.end_due = tcp.turn_due = 0;
    tcp.cr = 0;
    tcp.iac = 0;
    heard_clear();
}

void tcp_dial_byte(uint8_t b) {
    if (b == 0 || b > 0x7E) return;
    // When 63 characters are held, the first 32 go and the newest 31 stay.
    if (tcp.heard_len >= static_cast<int16_t>(sizeof tcp.heard) - 1) {
        // Keep the tail: a prompt is at the end of what came.
        std::memmove(tcp.heard, tcp.heard + 32, sizeof tcp.heard - 32);
        tcp.heard_len = static_cast<int16_t>(tcp.heard_len - 32);
    }
    tcp.heard[tcp.heard_len++] = static_cast<char>(b);
    tcp.heard[tcp.heard_len] = 0;
    char line[120];
    // A refusal is looked for before the phase, so it ends the call at any step of the proof.
    if (heard("Busy") || heard("Login incorrect")) {
        std::snprintf(line, sizeof line, "%s refused the call: %s\r\n", tcp.dial_call,
                      heard("Busy") ? "Busy" : "Login incorrect (NETPARTNERS password?)");
        say(line);
        tcp_drop(nullptr);
        return;
    }
    if (tcp.phase == TP_DIAL_CALL && heard("Call: ")) {
        // Clearing the text means the same prompt cannot be matched a second time.
        heard_clear();
        send_line(settings.mycall);
        tcp.phase = TP_DIAL_PASS;
        tcp.prompt_time = core.now;
    } else if (tcp.phase == TP_DIAL_PASS && heard("Password: ")) {
        heard_clear();
        send_line(tcp.dial_pw);
        // `tcp_own` has already copied the password into `out`, so it can be wiped here.
        tcp_dial_forget();
        tcp.phase = TP_DIAL_WAIT;
        tcp.prompt_time = core.now;
    } else if (tcp.phase == TP_DIAL_WAIT && b == '\n') {
        std::snprintf(line, sizeof line, "Link to %s (%s)\r\n", tcp.dial_call, tcp.peer);
        // `TP_LINK` is below the dial phases, so from now on `data_byte` treats bytes as link
        // text, not as part of the proof.
        tcp_link_up(tcp.dial_call);
        say(line);
    }
}
