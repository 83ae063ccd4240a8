// The word-command controller of wordemu (see word.h).
#include "word.h"

#include <cctype>
#include <cstring>

namespace {
// WRU is the byte the host uses for who-are-you, which travels internally as '$'; MUTILATED stands
// in for a received character the air has no code for.
constexpr uint8_t ESC = 0x1B, WRU = 0x17, MUTILATED = 0x1A;
} // namespace

// The mode picks the code (default 1). An open command line overrides it with 0. Example: ARQ,
// this station sending, link status 2 gives 0x80|0x20|0x08|0x02 = 0xAA.
uint8_t word_unit::status_byte() const {
    int code = 1, st = air.status();
    switch (air.md) {
    case air_mode::standby: code = 1; break;
    case air_mode::phasing:
    case air_mode::arq: code = 2; break;
    case air_mode::fec: code = 3; break;
    case air_mode::rtty: code = 4; break;
    case air_mode::listen: code = 5; break;
    }
    if (esc_open) code = 0;
    return static_cast<uint8_t>(0x80 | code << 4 | (air.we_send ? 0x08 : 0) | st);
}

void word_unit::host_byte(uint8_t b) {
    // The flag is cleared on every byte, so only the byte right after a command line's CR can be
    // swallowed as its LF, even if that command already put the unit on line.
    bool after_line = line_end;
    line_end = false;
    if (b == '\n' && after_line) return;
    // ESC works in either mode: it drops the air to standby and starts a fresh command line.
    if (b == ESC) {
        air.standby("standby (ESC)");
        command_mode = esc_open = true;
        line.clear();
        return;
    }
    if (command_mode)
        command_byte(b);
    else
        text_byte(b);
}

// ---- command mode -----------------------------------------------------------

void word_unit::command_byte(uint8_t b) {
    switch (b) {
    case '\r': {
        std::string text = trim(line);
        line.clear();
        // Clearing esc_open here ends status code 0 before the command runs.
        esc_open = false;
        line_end = true;
        if (!text.empty()) run_command(text);
        return;
    }
    case '\n': return;
    // 0x18 discards the partly typed command line.
    case 0x18: line.clear(); return;
    case 0x02:
        // 0x02 starts RTTY only after an RTTY command armed it, and only once.
        if (rtty_armed) {
            rtty_armed = false;
            air.transmit(air_mode::rtty);
            command_mode = false;
        } else {
            air.note("0x02 in command mode ignored");
        }
        return;
    default: break;
    }
    // Printable bytes past 80 characters are dropped without a note; control bytes get a note.
    if (b >= 0x20 && b < 0x7F && line.size() < 80)
        line += static_cast<char>(b);
    else if (b < 0x20 || b >= 0x7F)
        air.note("byte " + visible(std::string(1, static_cast<char>(b))) +
                 " in command mode ignored");
}

void word_unit::run_command(const std::string& text) {
    size_t sp = text.find(' ');
    // The word is everything up to the first space, in capitals. Example: "arq wxyz12" gives ARQ
    // with argument "wxyz12", which calls WXYZ.
    std::string word = upper(text.substr(0, sp));
    std::string arg = sp == std::string::npos ? "" : trim(text.substr(sp + 1));
    air.note("command " + text);
    if (word == "STA") {
        out += static_cast<char>(status_byte());
    } else if (word == "ECHO") {
        // Any argument but "0", an empty one included, turns the option on.
        echo = arg != "0";
    } else if (word == "SEL") {
        air.set_selcal(upper(arg));
    } else if (word == "LCA") {
        lca = arg != "0";
    } else if (word == "WRU") {
        wru = arg != "0";
    } else if (word == "TIM" || word == "LIN" || word == "NEW" || word == "LFA" || word == "THR") {
        params[word] = arg;
    } else if (word == "ARQ") {
        air.call(upper(arg.substr(0, 4))); // on line once the link is up
    } else if (word == "FEC") {
        air.transmit(air_mode::fec);
        command_mode = false;
    } else if (word == "LISTEN") {
        air.listen();
        command_mode = false;
    } else if (word == "RTTY") {
        rtty_armed = true;
    } else {
        air.note("unknown command word " + visible(word));
    }
}

// ---- on line ----------------------------------------------------------------

void word_unit::text_byte(uint8_t b) {
    // A byte that buffer_byte takes is not handled as text here.
    if (buffer_byte(b)) return;
    bool arq = air.md == air_mode::arq;
    switch (b) {
    case 0x02: // the receiver wants the turn
        if (arq && !air.we_send)
            air.take_turn();
        else
            air.note("0x02 ignored: no ARQ link that the remote holds");
        return;
    case 0x03: // change-over, either way
        if (!arq)
            air.note("0x03 ignored: no ARQ link");
        else if (air.we_send)
            air.give_turn();
        else
            air.take_turn();
        return;
    default: break;
    }
    char c = b == WRU ? '$' : static_cast<char>(b);
    // Text is kept only while this station sends or an ARQ link is phasing or up. Otherwise it
    // goes to drop_text.
    if (!air.we_send && air.md != air_mode::arq && air.md != air_mode::phasing) {
        drop_text(c);
        return;
    }
    if (!lca) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    put_text(c);
}

// ---- received text ----------------------------------------------------------

void word_unit::deliver(char c) {
    // c != 0 is needed because strchr would match the string's terminating null.
    static const char signs[] = " \r\n-?:().,'=/+";
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '$')
        out += static_cast<char>(WRU);
    else if (std::isalpha(u))
        out += lca ? c : static_cast<char>(std::toupper(u));
    else if (std::isdigit(u) || (c != 0 && std::strchr(signs, c)))
        out += c;
    else
        out += static_cast<char>(MUTILATED);
}

void word_unit::tick(int64_t ms) {
    if (silent) return;
    air.tick(ms);
    // Once the ARQ link is up and no command line is open, the unit goes on line. Standby always
    // returns it to command mode.
    if (air.md == air_mode::arq && command_mode && !esc_open) command_mode = false;
    if (air.md == air_mode::standby) command_mode = true;
    if (echo)
        for (char c : air.on_air) out += c == '$' ? static_cast<char>(WRU) : c;
    air.on_air.clear();
    for (char c : air.heard) {
        deliver(c);
        // With WRU 1, the controller answers a who-are-you heard from the remote. It takes the
        // turn and puts its SELCAL and "+?" at the front of the transmit buffer.
        if (c == '$' && wru && air.md == air_mode::arq && !air.we_send) {
            air.note("who-are-you answered by the controller itself (WRU 1)");
            air.take_turn();
            air.tx.insert(0, "\r\n" + air.own_selcal + "+?");
        }
    }
    air.heard.clear();
    end_tick("text with nothing to carry it dropped");
}

std::string word_unit::state_text() const {
    std::string s = status_shown() + (command_mode ? ", command mode" : ", on line");
    s += std::string(", ECHO ") + (echo ? "1" : "0") + " WRU " + (wru ? "1" : "0") + " LCA " +
         (lca ? "1" : "0");
    // Stored parameters are listed in key order.
    for (auto& [k, v] : params) s += " " + k + " " + v;
    return s;
}
