// The controller model of pk232emu (see emu.h).
#include "emu.h"

#include "text.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>

namespace {
// Host-mode framing: SOH opens a block, ETB closes it, and DLE makes the next byte literal.
constexpr uint8_t SOH = 0x01, DLE = 0x10, ETB = 0x17;
// Phasing lasts three of these cycles (1350 ms) and a changeover one.
constexpr int block_ms = 450; // one ARQ cycle
// The most bytes the transmit buffer holds; a data block that would go past it is dropped whole.
constexpr size_t buffer_max = 8000;

// The host commands answered normally. Any other two-letter code gets its mnemonic and BEL back.
const std::set<std::string>& known_mnemonics() {
    static const std::set<std::string> k = {
        "AA", "AC", "AG", "AL", "AM", "AT", "AU", "AW", "C1", "EA", "EC", "FE", "FL", "GG", "HO",
        "HP", "LO", "MG", "OP", "PA", "RX", "SO", "ST", "TC", "TX", "WO", "WR", "XF", "XN"};
    return k;
}
} // namespace

void emu::note(const std::string& s) {
    log.push_back("[emu] " + s);
}

void emu::from_host(uint8_t b) {
    // A silent controller takes no bytes at all.
    if (silent) return;
    if (host)
        host_byte(b);
    else
        verbose_byte(b);
}

// ---- verbose command line ---------------------------------------------

void emu::verbose_byte(uint8_t b) {
    // XON and COMMAND are ignored, CANLINE discards the line typed so far, and LF is ignored
    // because CR ends a line.
    switch (b) {
    case 0x11:
    case 0x03: return;                // XON, COMMAND
    case 0x18: vline.clear(); return; // CANLINE
    case '\n': return;
    default: break;
    }
    out += static_cast<char>(b); // a real unit echoes its command line
    if (b != '\r') {
        // A '*' as the first character of a line is taken as the autobaud byte and answered with
        // the banner and prompt instead of being typed.
        if (b == '*' && vline.empty()) {
            out += "\r\nPK-232 (pk232emu)\r\ncmd:";
            note("autobaud byte");
            return;
        }
        // The line is capped at 200 characters, but extra characters are still echoed.
        if (vline.size() < 200) vline += static_cast<char>(b);
        return;
    }
    // Lines are compared trimmed and upper-cased, so "host y" also turns host mode on.
    std::string line = upper(trim(vline));
    vline.clear();
    if (line.empty()) {
        out += "\ncmd:";
        return;
    }
    // Entering host mode gives no prompt and drops any half-read block.
    if (line == "HOST Y" || line == "HOST ON" || line == "HOST YES") {
        host = true;
        in_block = false;
        note("host mode on");
        return;
    }
    note("verbose: " + line);
    out += "\ncmd:";
}

// ---- host-mode blocks -------------------------------------------------

void emu::host_byte(uint8_t b) {
    // An escaped byte is always data: if the type byte has not arrived yet, it still goes into the
    // data, not the type.
    if (dle) {
        dle = false;
        if (in_block && block.size() < 300) block += static_cast<char>(b);
        return;
    }
    if (b == SOH) {
        // A SOH before the type byte is ignored, so repeated SOHs open one block. A SOH in the
        // middle of data restarts the block and drops what came before it.
        if (!(in_block && btype < 0)) {
            in_block = true;
            btype = -1;
            block.clear();
        }
        return;
    }
    if (!in_block) return; // bytes outside a block mean nothing
    if (b == DLE) {
        dle = true;
        return;
    }
    if (b == ETB) {
        // A block closed before its type byte arrived is dropped.
        if (btype >= 0) handle_block();
        in_block = false;
        return;
    }
    // The first byte after SOH is the block type, and data is capped at 300 bytes.
    if (btype < 0)
        btype = b;
    else if (block.size() < 300)
        block += static_cast<char>(b);
}

void emu::handle_block() {
    if (log_frames)
        note("host block " + visible(std::string(1, static_cast<char>(btype))) + " " +
             visible(block));
    // 0x4F blocks are commands; 0x20 blocks are text to transmit.
    if (btype == 0x4F) {
        host_command(block);
    } else if (btype == 0x20) {
        if (tx.size() + block.size() <= buffer_max)
            tx += block;
        else
            note("transmit buffer full: text dropped");
    } else {
        note("block of unknown type " + visible(std::string(1, static_cast<char>(btype))));
    }
}

void emu::send_block(uint8_t type, const std::string& data) {
    out += static_cast<char>(SOH);
    out += static_cast<char>(type);
    for (char c : data) {
        // Framing bytes inside the data are escaped with DLE, so the host reads them as data.
        if (c == SOH || c == DLE || c == ETB) out += static_cast<char>(DLE);
        out += c;
    }
    out += static_cast<char>(ETB);
}

void emu::answer(const std::string& mnemonic) {
    // The acknowledgement is a 0x4F block holding the mnemonic and a NUL.
    send_block(0x4F, mnemonic + std::string(1, '\0'));
}

void emu::host_command(const std::string& text) {
    // The mnemonic is the first two characters and the argument is the rest: "MGNCLL" gives MG and
    // "NCLL".
    std::string mn = text.substr(0, 2), arg = text.size() > 2 ? text.substr(2) : "";
    if (!known_mnemonics().count(mn)) {
        send_block(0x4F, mn + "\x07");
        note("unknown command " + visible(text));
        return;
    }
    if (mn == "OP") {
        send_block(0x4F, op_answer());
        return;
    }
    if (mn == "GG") {
        answer("GG");
        return;
    }
    if (mn == "AC") {
        // AC, the mailbox calls: any earlier link is dropped quietly. On a shared air the call
        // goes to the other emulator and phasing waits for its ANSWER; otherwise it only waits for
        // phase_until.
        link_down(nullptr);
        md = mode::phasing;
        we_send = true;
        phase_until = now_ms + 3 * block_ms;
        air_link = air_joined;
        air_answered = false;
        if (air_link) air("CALL " + arg);
        note("mailbox calls " + arg + ": phasing");
    } else if (mn == "AM") {
        // AM returns to standby, noting it only when a link was up, and drops unsent text.
        if (md != mode::standby) link_down("AMTOR standby (AM)");
        tx.clear();
    } else if (mn == "AL") {
        link_down(nullptr);
        md = mode::listen;
        note("listening (AL)");
    } else if (mn == "FE") {
        link_down(nullptr);
        md = mode::fec;
        we_send = true;
        note("FEC transmission (FE)");
    } else if (mn == "AG") {
        // AG takes the turn only while the remote is sending in ARQ; the other emulator learns of
        // it by BREAK.
        if (md == mode::arq && !we_send) {
            changeover(true);
            if (air_link) air("BREAK");
        }
    } else if (mn == "TC") {
        tx.clear();
    } else if (mn == "HO" && upper(arg) == "N") {
        answer(mn);
        host = false;
        note("host mode off");
        return;
    } else if (mn == "PA") {
        link_down(nullptr);
        md = mode::packet;
    } else if (mn == "AU") {
        my_aab = arg;
    } else if (mn == "MG") {
        my_selcal = arg;
    }
    // AM and TC are noted only with /frames on. Every other command is noted, and every command is
    // answered.
    if (log_frames || (mn != "AM" && mn != "TC")) note("command " + visible(text));
    answer(mn);
}

// The status is OP, the mode letters, a state digit, and S or R for who sends. In ARQ a changeover
// gives 2, traffic 4 and idle 3, so the mailbox sending with text waiting reads "OPAC4S".
std::string emu::op_answer() const {
    char dir = we_send ? 'S' : 'R';
    bool co = now_ms < changeover_until;
    switch (md) {
    case mode::standby: return "OPAM0R";
    case mode::phasing: return std::string("OPAC1") + dir;
    case mode::arq: {
        // When the mailbox sends, traffic is its own text. When the remote sends, it is the other
        // emulator's TRAFFIC report on a shared air, otherwise the simulated remote's unsent text.
        bool traffic = we_send    ? !tx.empty() || !auto_tx.empty()
                       : air_link ? peer_traffic
                                  : !rx.empty();
        char st = co ? '2' : traffic ? '4' : '3';
        return std::string("OPAC") + st + dir;
    }
    case mode::listen: return std::string("OPAL") + (rx.empty() ? '0' : '4') + 'R';
    case mode::fec:
        return std::string("OPFE") + ((we_send ? !tx.empty() : !rx.empty()) ? '4' : '3') + dir;
    case mode::packet: return "OPPA";
    }
    return "OPAM0R";
}

// ---- the air ----------------------------------------------------------

void emu::tick(int64_t ms) {
    now_ms = ms;
    if (silent) return;
    // Phasing becomes ARQ after phase_until; on a shared air, only once the other side has
    // answered.
    if (md == mode::phasing && now_ms >= phase_until && (!air_link || air_answered)) {
        md = mode::arq;
        note(std::string("ARQ link up with ") +
             (air_link ? std::string("the other station") : remote_call) + ", " +
             (we_send ? "mailbox" : "remote") + " sending");
        next_char_ms = now_ms;
    }
    int guard = 0;
    // One character goes out per char_ms of emulator time, and guard caps a single tick at 1000
    // characters.
    while (now_ms >= next_char_ms && guard++ < 1000) {
        if (!(md == mode::arq || md == mode::fec || md == mode::listen)) break;
        // Nothing is sent or received during a changeover.
        if (now_ms < changeover_until) break;
        // The unit's own answerback goes before the mailbox's text, and its closing "+?" hands the
        // turn back.
        if (we_send && !auto_tx.empty()) {
            // The unit's own answerback: on the air, not echoed.
            char c = auto_tx[0];
            auto_tx.erase(0, 1);
            air_char(c);
            if (prev_sent == '+' && c == '?') changeover(false);
            prev_sent = c;
        } else if (we_send && !tx.empty()) {
            char c = tx[0];
            tx.erase(0, 1);
            send_char(c);
        } else if (!we_send && !rx.empty()) {
            char c = rx[0];
            rx.erase(0, 1);
            recv_char(c);
        } else {
            // With nothing to send or receive, the pending echo goes out and the character clock
            // is set to now, so idle time is not spent later as a burst.
            flush_echo();
            next_char_ms = now_ms;
            break;
        }
        next_char_ms += char_ms;
        // At speed 0, next_char_ms stays at now, so characters go without delay up to the guard.
        if (char_ms == 0) next_char_ms = now_ms;
    }
    if (!rx_frame.empty()) {
        // Received characters reach the host as one 0x30 block per tick.
        send_block(0x30, rx_frame);
        rx_frame.clear();
    }
    if (air_link && md == mode::arq) {
        bool traffic = we_send && (!tx.empty() || !auto_tx.empty());
        // TRAFFIC goes to the other emulator only when the value changes.
        if (traffic != told_traffic) air(traffic ? "TRAFFIC 1" : "TRAFFIC 0");
        told_traffic = traffic;
    }
    // A remote FEC transmission ends once all its text has been received.
    if (md == mode::fec && !we_send && fec_heard && rx.empty()) {
        fec_heard = false;
        md = mode::standby;
        note("FEC transmission of the remote station ended");
    }
}

void emu::send_char(char c) {
    // EOT from the mailbox ends the link or the FEC transmission instead of being sent.
    if (c == 0x04) {
        flush_echo();
        link_down(md == mode::fec ? "FEC ended by the mailbox" : "link ended by the mailbox");
        return;
    }
    // Shown before the echo may end the line in the log.
    show_sent(c);
    echo_wait += c;
    // Echoes go to the host in groups of three characters, each group as one 0x2F block.
    if (echo_wait.size() >= 3) flush_echo();
    if (air_link) air_char(c);
    // WRU on a shared air is answered by the other unit, so the turn passes to it.
    if (md == mode::arq && c == 0x05 && air_link) {
        flush_echo();
        changeover(false); // the other unit answers
    } else if (md == mode::arq && c == 0x05 && answers_wru) {
        flush_echo();
        rx.insert(
            0, "\r\n" +
                   (remote_aab.empty() ? "DE " + remote_call + " " + remote_selcal : remote_aab) +
                   "+?");
        changeover(false);
    } else if (md == mode::arq && prev_sent == '+' && c == '?') {
        flush_echo();
        changeover(false);
    }
    prev_sent = c;
}

void emu::recv_char(char c) {
    // Only a WRU from the other emulator is answered by this unit itself. tick sends auto_tx
    // first, and its "+?" returns the turn.
    if (air_link && md == mode::arq && c == 0x05) {
        // Who-are-you: this unit answers by itself and hands the turn back.
        changeover(true);
        auto_tx = "\r\n" + (my_aab.empty() ? std::string("DE ?") : my_aab) + "+?";
        note("who-are-you from the other station: answered with " + visible(my_aab));
        return;
    }
    rx_frame += c;
    // The remote's "+?" gives the turn to the mailbox, and the characters still reach the host.
    if (md == mode::arq && prev_recv == '+' && c == '?') changeover(true);
    prev_recv = c;
}

void emu::flush_echo() {
    if (!echo_wait.empty()) send_block(0x2F, echo_wait);
    echo_wait.clear();
    // The shown line is closed only when no text is waiting, so echo timing does not split one of
    // the mailbox's lines.
    if (tx.empty()) end_shown_line();
}

void emu::show_sent(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    // Line breaks close the shown line. WRU shows as <WRU>, and other control characters are left
    // out.
    if (c == '\r' || c == '\n') {
        sent_text += '\n';
        end_shown_line();
        return;
    }
    if (u == 0x05)
        shown += "<WRU>";
    else if (u >= 0x20 && u < 0x7F)
        shown += c;
    else
        return;
    sent_text += u == 0x05 ? std::string("<WRU>") : std::string(1, c);
    // Once sent_text passes 100000 characters, the older 50000 are dropped.
    if (sent_text.size() > 100000) sent_text.erase(0, 50000);
}

void emu::end_shown_line() {
    if (!shown.empty()) log.push_back("MBX: " + shown);
    shown.clear();
}

void emu::changeover(bool to_us) {
    // What the mailbox sent so far ends with its turn, whatever waits behind.
    if (!to_us) end_shown_line();
    we_send = to_us;
    // The next character waits for the changeover to end. Clearing prev_sent and prev_recv keeps a
    // '+' from before the turn from pairing with a later '?'.
    changeover_until = now_ms + block_ms;
    next_char_ms = changeover_until;
    prev_sent = prev_recv = 0;
    note(to_us ? "turn: mailbox sends" : "turn: remote sends");
}

void emu::link_down(const char* why, bool tell_peer) {
    bool was = md != mode::standby;
    // END goes to the other emulator only when a link was up and tell_peer is set, so an END that
    // came from it is not sent back.
    if (air_link && was && tell_peer) air("END");
    air_link = air_answered = peer_traffic = told_traffic = false;
    auto_tx.clear();
    md = mode::standby;
    we_send = false;
    tx.clear();
    rx.clear();
    echo_wait.clear();
    fec_heard = false;
    end_shown_line();
    if (why && was) note(why);
}

// ---- operator and script lines ------------------------------------------

void emu::command(const std::string& raw) {
    std::string line = raw;
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    // A line without / is the simulated remote's text, queued with CR LF. It is refused on a
    // shared air, and without a link in ARQ, phasing or listen.
    if (line.empty() || line[0] != '/') {
        if (air_link) {
            note("the link is with the other station on the air: its mailbox speaks for it");
            return;
        }
        if (md != mode::arq && md != mode::phasing && md != mode::listen) {
            note("no link: /link first (or /fec TEXT)");
            return;
        }
        // While the mailbox has the turn, the text waits in rx until the turn changes.
        rx += line + "\r\n";
        if (we_send) note("held until the remote station has the turn (/brk takes it)");
        return;
    }
    // word is what lies between the / and the first space; rest is the trimmed text after that
    // space.
    std::string word = line.substr(1, line.find(' ') == std::string::npos ? std::string::npos
                                                                          : line.find(' ') - 1);
    std::string rest =
        line.find(' ') == std::string::npos ? "" : trim(line.substr(line.find(' ') + 1));
    word = upper(word);
    if (word == "LINK" || word == "CALL") {
        if (!rest.empty()) {
            // "/link K1AAA KAAA" sets both the call and the SELCAL. With one word the old SELCAL
            // stays, and with none both stay.
            std::string call = rest.substr(0, rest.find(' '));
            remote_call = upper(call);
            if (rest.find(' ') != std::string::npos)
                remote_selcal = upper(trim(rest.substr(rest.find(' ') + 1)));
        }
        link_down(nullptr);
        md = mode::phasing;
        we_send = false;
        phase_until = now_ms + 3 * block_ms;
        note(remote_call + " (" + remote_selcal + ") calls " +
             (my_selcal.empty() ? "the mailbox" : my_selcal) + ": phasing");
    } else if (word == "OVER") {
        // /over queues "+?", which gives the turn to the mailbox once received.
        rx += "+?";
    } else if (word == "BRK") {
        if (air_link)
            note("the link is with the other station on the air: its mailbox breaks in");
        else if (md == mode::arq && we_send)
            changeover(false);
        else
            note("nothing to break: the remote station has the turn or there is no link");
    } else if (word == "END") {
        link_down("the remote station ended the link");
    } else if (word == "FEC") {
        link_down(nullptr);
        md = mode::fec;
        we_send = false;
        fec_heard = true;
        // The FEC text replaces any queued text, and tick leaves FEC mode once it has been
        // received.
        rx = rest + "\r\n";
    } else if (word == "SILENT") {
        // Anything but "off" turns silence on, including an empty argument.
        silent = upper(rest) != "OFF";
        note(silent ? "controller silent" : "controller answers again");
    } else if (word == "SPEED") {
        // Negative or unreadable values give 0, which means instant characters.
        char_ms = std::max(0, std::atoi(rest.c_str()));
        note("one character every " + std::to_string(char_ms) + " ms");
    } else if (word == "FRAMES") {
        log_frames = upper(rest) != "OFF";
    } else if (word == "AAB") {
        // "off": a silent caller, which never answers the who-are-you.
        answers_wru = upper(rest) != "OFF";
        // "on" keeps the answerback set before, and any other text becomes the answerback.
        if (answers_wru && upper(rest) != "ON") remote_aab = rest;
        note(answers_wru
                 ? "the remote answers who-are-you with " +
                       (remote_aab.empty() ? "DE " + remote_call + " " + remote_selcal : remote_aab)
                 : "the remote does not answer who-are-you");
    } else if (word == "STATUS") {
        note(state_text());
    } else if (word == "HELP" || word == "?") {
        log.push_back("Lines without / are the remote station's text (sent with CR LF).\n"
                      "/link [CALL [SELCAL]]  the remote station calls the mailbox in ARQ\n"
                      "/over                  the remote sends +? (hands the turn over)\n"
                      "/brk                   the remote forces a change-over (takes the turn)\n"
                      "/end                   the remote ends the link\n"
                      "/fec TEXT              an FEC transmission is heard\n"
                      "/aab TEXT|on|off       the remote's answerback; off: no answer\n"
                      "/silent on|off         the controller stops answering\n"
                      "/speed MS              air time of one character (150; 0 instant)\n"
                      "/frames on|off         log every host block\n"
                      "/status  /wait SECS  /expect TEXT [SECS]  /quit\n"
                      "With --air PATH a second pk232emu shares the channel: the mailboxes\n"
                      "call each other by SELCAL and the link is theirs.");
    } else {
        note("unknown command " + line + " (/help)");
    }
}

std::string emu::state_text() const {
    static const char* names[] = {"standby", "phasing", "ARQ", "listen", "FEC", "packet"};
    return std::string(host ? "host mode" : "verbose mode") + ", " + names[static_cast<int>(md)] +
           (md == mode::arq || md == mode::fec
                ? (we_send ? ", mailbox sending" : ", remote sending")
                : "") +
           (air_link ? " (the other station on the air)" : "") +
           (air_joined ? ", air joined" : "") + ", status " + op_answer() + ", " +
           std::to_string(tx.size()) + " to send, " + std::to_string(rx.size()) + " to receive";
}

// ---- the air wire ---------------------------------------------------------

void emu::air(const std::string& event) {
    // Events are dropped while no other emulator is joined.
    if (air_joined) air_out += event + "\n";
}

void emu::air_char(char c) {
    char buf[8];
    // Each character is sent as two hex digits; '+' goes as "C 2B".
    std::snprintf(buf, sizeof buf, "C %02X", static_cast<unsigned char>(c));
    air(buf);
}

void emu::from_air(const std::string& line) {
    std::string word = line.substr(0, line.find(' '));
    std::string rest =
        line.find(' ') == std::string::npos ? "" : trim(line.substr(line.find(' ') + 1));
    if (word == "CALL") {
        // A call is answered only in host mode, in standby or listen, with a SELCAL set that
        // matches the called one, ignoring case and surrounding spaces.
        if (host && (md == mode::standby || md == mode::listen) && !my_selcal.empty() &&
            upper(rest) == upper(trim(my_selcal))) {
            // The old state is dropped without an END. This side answers, so the caller sends
            // first once phasing ends.
            link_down(nullptr, false);
            md = mode::phasing;
            we_send = false;
            air_link = air_answered = true;
            phase_until = now_ms + 3 * block_ms;
            air("ANSWER");
            note("the other station calls " + rest + ": phasing");
        } else {
            note("a call for " + rest + " goes unanswered");
        }
    } else if (!air_link) {
        // Without a link to the other station only CALL matters; every other event is ignored.
        return; // the rest belongs to a link with the other station
    } else if (word == "ANSWER") {
        air_answered = true;
    } else if (word == "C") {
        // Characters count only in ARQ or phasing.
        if (md == mode::arq || md == mode::phasing)
            recv_char(static_cast<char>(std::strtol(rest.c_str(), nullptr, 16)));
    } else if (word == "BREAK") {
        if (md == mode::arq && we_send) changeover(false);
    } else if (word == "TRAFFIC") {
        peer_traffic = rest == "1";
    } else if (word == "END") {
        link_down("the other station ended the link", false);
    }
}

void emu::air_lost() {
    // Losing the wire ends a shared link without trying to tell the peer.
    air_joined = false;
    if (air_link) link_down("the other emulator went away", false);
}
