// The escape-command controller of escemu (see esc.h).
#include "esc.h"

#include <cctype>
#include <cstring>

namespace {
constexpr uint8_t ESC = 0x1B;

// Only a letter can name a parameter or arm RTTY; command_byte notes any other byte and ignores
// it.
bool is_letter(uint8_t b) {
    return std::isalpha(b) != 0;
}
} // namespace

// The status byte's two mode bits. Standby repeats last_mode, which tick saves while a link or
// transmission runs, so standby reports the last one; before any has run it reports 1 (FEC).
int esc_unit::mode_bits() const {
    switch (air.md) {
    case air_mode::fec: return 1;
    case air_mode::rtty: return 2;
    case air_mode::standby: return last_mode;
    default: return 0; // phasing, ARQ, listen
    }
}

// An open command shows 7 only in standby; during a link the link status stays. Example: standby
// after a link this station ended gives last_mode 0, last_send true and status 6, so 0x80|0|0x08|6
// = 0x8E.
uint8_t esc_unit::status_byte() const {
    int st = air.status();
    bool send = air.md == air_mode::standby ? last_send : air.we_send;
    if (in_command && air.md == air_mode::standby) st = 7;
    return static_cast<uint8_t>(0x80 | mode_bits() << 4 | (send ? 0x08 : 0) | st);
}

// An ESC always opens a fresh command, even inside one. A half-read parameter is first stored by
// end_param, so a partial SELCAL is still set. A pending RTTY arming and a half-collected call
// SELCAL are dropped.
void esc_unit::host_byte(uint8_t b) {
    if (b == ESC) {
        if (in_command && !command_text.empty())
            air.note("command " + visible(command_text) + " left open by a new ESC");
        end_param();
        in_command = true;
        command_text.clear();
        rtty_armed = false;
        call_pos = -1;
        return;
    }
    // From ESC until its A, every byte belongs to the command.
    if (in_command)
        command_byte(b);
    else
        text_byte(b);
}

// ---- commands after ESC -------------------------------------------------

void esc_unit::command_byte(uint8_t b) {
    command_text += static_cast<char>(b);
    bool ends = b == 'A' || b == 'a';
    // While the SELCAL is read, every byte except A or a is taken, digits and signs included, and
    // the fourth byte closes it. An A ends the whole command instead and leaves a short SELCAL.
    if (param == 'I' && !ends) { // the SELCAL: four characters, but never an A
        arg += static_cast<char>(b);
        if (arg.size() == 4) end_param();
        return;
    }
    // A or a stores the open parameter, closes the command and puts the air in standby, which
    // drops any link or transmission and clears the buffer.
    if (ends) {
        end_param();
        in_command = false;
        air.note("command " + visible(command_text));
        air.standby("standby (ESC A)");
        return;
    }
    // A 0x02 starts a transmission without closing the command. It is RTTY only if an R came since
    // the last ESC, otherwise FEC.
    if (b == 0x02) { // transmit, in RTTY after "R"
        end_param();
        air.transmit(rtty_armed ? air_mode::rtty : air_mode::fec);
        rtty_armed = false;
        return;
    }
    // Digits extend the open parameter's argument. For example, "L0N0T90A" stores L=0, N=0 and
    // T=90, with each letter storing the one before it. A digit with no open parameter falls
    // through and is ignored.
    if (std::isdigit(b) && param) {
        arg += static_cast<char>(b);
        return;
    }
    end_param();
    if (!is_letter(b)) {
        air.note("byte " + visible(std::string(1, static_cast<char>(b))) + " in a command ignored");
        return;
    }
    // Letters count without case, so "i" reads a SELCAL too. R leaves no parameter open; any other
    // letter opens one, whose argument may stay empty.
    char l = static_cast<char>(std::toupper(b));
    if (l == 'R')
        rtty_armed = true;
    else
        param = l;
}

void esc_unit::end_param() {
    if (param == 'I') {
        air.set_selcal(upper(arg));
        air.note(arg.size() == 4 ? "SELCAL " + upper(arg)
                                 : "SELCAL cut short by the command's end: \"" + upper(arg) + "\"");
    } else if (param) {
        params[param] = arg;
    }
    param = 0;
    arg.clear();
}

// ---- the text stream ------------------------------------------------------

void esc_unit::text_byte(uint8_t b) {
    // After 0x01, the next four bytes, whatever they are, form the SELCAL to call; they are
    // neither text nor control bytes. The CR after them is text again.
    if (call_pos >= 0) {
        call_selcal += static_cast<char>(b);
        if (++call_pos == 4) {
            call_pos = -1;
            air.call(upper(call_selcal));
        }
        return;
    }
    if (buffer_byte(b)) return;
    // Phasing counts as ARQ, so a 0x02 cannot start FEC over a call being set up.
    bool arq = air.md == air_mode::arq || air.md == air_mode::phasing;
    switch (b) {
    case 0x01:
        call_pos = 0;
        call_selcal.clear();
        return;
    case 0x02:
        if (arq)
            air.note("0x02 during an ARQ link ignored");
        else
            air.transmit(air_mode::fec);
        return;
    case 0x03: air.take_turn(); return;
    case 0x06: air.listen(); return;
    default: break;
    }
    // In standby and listen, text is only collected for the log line that end_tick writes. While
    // phasing, it is buffered until the link comes.
    if (air.md == air_mode::standby || air.md == air_mode::listen) {
        drop_text(static_cast<char>(b));
        return;
    }
    // Any other byte, 0x04 and "$" among them, goes into the buffer with its letters made
    // capitals.
    put_text(static_cast<char>(std::toupper(b)));
}

// ---- received text ------------------------------------------------------------

void esc_unit::deliver(char c) {
    // The check c != 0 is needed because strchr would find the string's terminator and pass 0x00
    // on.
    static const char signs[] = " \r\n-?:().,=/+$";
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '\'')
        out += '\x07'; // the figure-S code comes out as the bell
    else if (std::isalnum(u))
        out += static_cast<char>(std::toupper(u));
    else if (c != 0 && std::strchr(signs, c))
        out += c;
    // anything else has no code on the air and is lost
}

void esc_unit::tick(int64_t ms) {
    // A silent unit freezes its air as well: no time passes and nothing is heard.
    if (silent) return;
    air.takes_calls = !in_command;
    air.busy_reason = "the controller is reading a command (ESC)";
    air.tick(ms);
    // The heard text goes to the mailbox. on_air is discarded, because this model hands the
    // mailbox nothing it sent itself.
    for (char c : air.heard) deliver(c);
    air.heard.clear();
    air.on_air.clear();
    // These are saved only outside standby, so standby keeps reporting the last link's bits.
    if (air.md != air_mode::standby) {
        last_mode = mode_bits();
        last_send = air.we_send;
    }
    end_tick("text in standby dropped");
}

std::string esc_unit::state_text() const {
    std::string s = status_shown();
    if (in_command) s += ", command open";
    if (!params.empty()) {
        s += ", parameters";
        // The map keeps the letters in order, giving for example ", parameters L0 N0 T90".
        for (auto& [k, v] : params) s += std::string(" ") + k + v;
    }
    return s;
}
