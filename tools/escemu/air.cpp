// The simulated AMTOR air of escemu and wordemu (see air.h).
#include "air.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace {
// put() refuses characters once tx holds this many.
constexpr size_t tx_max = 4000; // the controller's transmit buffer

const char* mode_name(air_mode m) {
    // Indexed by the enum's value, so this order has to match air_mode's.
    static const char* names[] = {"standby", "phasing", "ARQ", "FEC", "RTTY", "listen"};
    return names[static_cast<int>(m)];
}

// The null-code lower case: a sign after the null code stands for this one.
char shifted_sign(char c) {
    // The strings pair by position: the sign at index i of from shows as the sign at index i of
    // to; a sign not in from shows as 'x'.
    static const char from[] = "1'47:,.()6-%#=@9/";
    static const char to[] = "!\"$&;<>[]^_`{|}~\\";
    for (int i = 0; from[i]; ++i)
        if (from[i] == c) return to[i];
    return 'x';
}

bool is_sign(unsigned char c) {
    // Every printable byte except a space and the letters.
    return (c >= 0x21 && c <= 0x40) || (c >= 0x5B && c <= 0x60) || (c >= 0x7B && c <= 0x7E);
}
} // namespace

// ---- controller side ------------------------------------------------------

void air_link::set_selcal(const std::string& s) {
    own_selcal = s;
    // Only the first SELCAL becomes the one a /link dials; a later different SEL makes own_selcal
    // differ, and /link goes unanswered.
    if (dial_selcal.empty()) dial_selcal = s;
}

void air_link::call(const std::string& selcal) {
    // Any earlier link or transmission is dropped, with its buffers and no log note.
    link_down("");
    md = air_mode::phasing;
    we_send = true;
    remote_calls = false;
    remote_selcal = selcal; // whoever has that SELCAL answers
    // Phasing lasts three blocks; tick() turns it into ARQ once now_ms reaches phase_until.
    phase_until = now_ms + 3 * block_ms();
    note("mailbox calls " + visible(selcal) + ": phasing");
}

void air_link::transmit(air_mode mode) {
    link_down("");
    md = mode;
    we_send = true;
    // Setting next_char_ms to now lets the first character go on the next tick.
    next_char_ms = now_ms;
    note(mode == air_mode::rtty ? "RTTY transmission (carrier test)" : "FEC transmission");
}

void air_link::listen() {
    link_down("");
    md = air_mode::listen;
    note("listening to ARQ traffic");
}

void air_link::standby(const std::string& why) {
    link_down(why);
}

void air_link::take_turn() {
    // Ignored outside ARQ, when the mailbox already has the turn, or during a change-over.
    if (md == air_mode::arq && !we_send && !changing_over()) changeover(true);
}

void air_link::give_turn() {
    if (md == air_mode::arq && we_send && !changing_over()) changeover(false);
}

bool air_link::put(char c) {
    // When full the character is dropped and false tells the caller.
    if (tx.size() >= tx_max) return false;
    tx += c;
    return true;
}

void air_link::clear_tx() {
    tx.clear();
}

int air_link::status() const {
    // 6 standby, 5 phasing, 4 change-over; otherwise 3 when the sending side has nothing queued
    // and 2 while it still has characters.
    switch (md) {
    case air_mode::standby: return 6;
    case air_mode::phasing: return 5;
    case air_mode::arq:
        if (changing_over()) return 4;
        return (we_send ? tx.empty() : rx.empty()) ? 3 : 2;
    case air_mode::fec:
    // Reception of a remote FEC transmission (we_send false) always reports 2.
    case air_mode::rtty: return we_send && tx.empty() ? 3 : 2;
    case air_mode::listen: return rx.empty() ? 3 : 2;
    }
    return 6;
}

// ---- the air --------------------------------------------------------------

void air_link::tick(int64_t ms) {
    now_ms = ms;
    // Phasing ends by time alone; the side that sends first is the one the call set.
    if (md == air_mode::phasing && now_ms >= phase_until) {
        md = air_mode::arq;
        next_char_ms = now_ms;
        note("ARQ link up with " + remote_call + ", " + (we_send ? "mailbox" : "remote") +
             " sending");
    }
    // One character per pass: with char_ms 150 and a tick 450 ms after next_char_ms, three
    // characters move; with char_ms 0 the guard stops a pass at 1000.
    for (int guard = 0; now_ms >= next_char_ms && guard < 1000; ++guard) {
        if (md == air_mode::standby || md == air_mode::phasing || changing_over()) break;
        if (we_send && !tx.empty()) {
            char c = tx[0];
            tx.erase(0, 1);
            send_char(c);
        } else if (!we_send && !rx.empty()) {
            char c = rx[0];
            rx.erase(0, 1);
            recv_char(c);
        } else {
            flush_shown();
            // Restarting the slot at now keeps idle time from building up a backlog of character
            // slots.
            next_char_ms = now_ms;
            break;
        }
        // Stepping from the last slot rather than now keeps the rate even when ticks come late.
        next_char_ms = char_ms == 0 ? now_ms : next_char_ms + char_ms;
    }
    // rx is filled once by /fec, so remote FEC ends when all of it has been received.
    if (remote_fec && rx.empty()) link_down("FEC transmission of the remote station ended");
}

void air_link::send_char(char c) {
    // The end code is not put on the air; it ends the link or the transmission.
    if (c == 0x04) {
        flush_shown();
        link_down(md == air_mode::arq ? "link ended by the mailbox (end code)"
                                      : "transmission ended by the mailbox (end code)");
        return;
    }
    on_air += c;
    show_sent(c);
    // The remote's answer goes in front of anything queued in rx and ends in "+?", so after it the
    // turn comes back to the mailbox.
    if (md == air_mode::arq && c == '$') {
        flush_shown();
        note("who-are-you: the remote station answers");
        rx.insert(
            0, "\r\n" +
                   (remote_aab.empty() ? "DE " + remote_call + " " + remote_selcal : remote_aab) +
                   "+?");
        changeover(false);
    } else if (md == air_mode::arq && prev_sent == '+' && c == '?') {
        changeover(false);
    }
    prev_sent = c;
}

void air_link::recv_char(char c) {
    heard += c;
    // The remote's "+?" gives the turn back to the mailbox.
    if (md == air_mode::arq && prev_recv == '+' && c == '?') changeover(true);
    prev_recv = c;
}

void air_link::show_sent(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    // The null code itself is neither shown nor put in sent_text; it affects only the next
    // character.
    if (u == 0) { // the null code: the next character shifts
        shift_seen = true;
        return;
    }
    std::string shown_as(1, c);
    // A '$' without a null code before it shows as "<WRU>" and sets capitals again.
    if (c == '$' && !shift_seen) {
        shown_as = "<WRU>";
        lc = false;
    } else if (is_sign(u)) {
        lc = false;
        // A sign resets to capitals; after a null code it shows as its shifted form.
        if (shift_seen) shown_as = std::string(1, shifted_sign(c));
        shift_seen = false;
    } else {
        // A null code before a letter switches small letters on or off; the state holds until a
        // sign, a WRU, a change-over or the link's end.
        if (shift_seen) lc = !lc;
        shift_seen = false;
        if (lc) shown_as[0] = static_cast<char>(std::tolower(u));
    }
    // CR and LF each add one '\n' to sent_text, so CR LF gives two.
    if (c == '\r' || c == '\n') {
        sent_text += '\n';
        flush_shown();
        return;
    }
    // Other control bytes are dropped from both the shown line and sent_text.
    if (u < 0x20 || u >= 0x7F) return;
    shown += shown_as;
    sent_text += shown_as;
    // Dropping the oldest 50000 characters keeps sent_text between 50000 and 100000 long.
    if (sent_text.size() > 100000) sent_text.erase(0, 50000);
}

void air_link::flush_shown() {
    if (!shown.empty()) log.push_back("MBX: " + shown);
    shown.clear();
}

void air_link::changeover(bool to_us) {
    flush_shown();
    we_send = to_us;
    changeover_until = now_ms + block_ms();
    // Neither side moves a character until the change-over's block has passed.
    next_char_ms = changeover_until;
    // Case and shift state start fresh with each turn.
    prev_sent = prev_recv = 0;
    lc = shift_seen = false;
    note(to_us ? "turn: mailbox sends" : "turn: remote sends");
}

void air_link::link_down(const std::string& why) {
    // was is read before md changes, so the reason is noted only when something actually ended.
    bool was = md != air_mode::standby;
    md = air_mode::standby;
    we_send = false;
    tx.clear();
    rx.clear();
    remote_fec = false;
    changeover_until = 0;
    lc = shift_seen = false;
    flush_shown();
    if (was && !why.empty()) note(why);
}

// ---- the remote station's operator ---------------------------------------

bool air_link::command(const std::string& line) {
    if (line.empty() || line[0] != '/') {
        // Plain text is queued for the remote with CR LF; in ARQ it waits in rx until the remote
        // has the turn.
        if (md != air_mode::arq && md != air_mode::phasing && md != air_mode::listen) {
            note("no link: /link first (or /fec TEXT)");
        } else {
            rx += line + "\r\n";
            if (md == air_mode::arq && we_send)
                note("held until the remote station has the turn (/brk takes it)");
        }
        return true;
    }
    size_t sp = line.find(' ');
    // The command word is matched in capitals, so "/Link" works too.
    std::string word = upper(line.substr(1, sp == std::string::npos ? sp : sp - 1));
    std::string rest = sp == std::string::npos ? "" : trim(line.substr(sp + 1));
    if (word == "LINK" || word == "CALL") {
        // "/link W1XYZ WXYZ" sets call W1XYZ and SELCAL WXYZ; a bare /link keeps the previous
        // ones.
        if (!rest.empty()) {
            size_t rs = rest.find(' ');
            remote_call = upper(rest.substr(0, rs));
            if (rs != std::string::npos) remote_selcal = upper(trim(rest.substr(rs + 1)));
        }
        std::string dialled = dial_selcal.empty() ? "the mailbox" : dial_selcal;
        // Checked in order: a mode other than standby, no calls taken, a SELCAL mismatch; with
        // own_selcal empty every call is taken.
        if (md != air_mode::standby) {
            note(remote_call + " calls " + dialled + ": no answer, the controller is in " +
                 mode_name(md));
        } else if (!takes_calls) {
            note(remote_call + " calls " + dialled + ": no answer, " + busy_reason);
        } else if (!own_selcal.empty() && own_selcal != dial_selcal) {
            note(remote_call + " calls " + dialled + ": no answer, the controller's SELCAL is " +
                 own_selcal);
        } else {
            link_down("");
            md = air_mode::phasing;
            we_send = false;
            remote_calls = true;
            phase_until = now_ms + 3 * block_ms();
            note(remote_call + " (" + remote_selcal + ") calls " + dialled + ": phasing");
        }
    } else if (word == "OVER") {
        // "+?" goes behind the remote's queued text, so the turn passes only after all of it is
        // sent.
        if (md == air_mode::arq)
            rx += "+?";
        else
            note("no ARQ link");
    } else if (word == "BRK") {
        if (md == air_mode::arq && we_send)
            changeover(false);
        else
            note("nothing to break: the remote station has the turn or there is no link");
    } else if (word == "END") {
        // The remote may end a link still phasing only if it made the call.
        if (md == air_mode::arq || (md == air_mode::phasing && remote_calls))
            link_down("the remote station ended the link");
        else
            note("no link of the remote station to end");
    } else if (word == "FEC") {
        if (md != air_mode::standby || !takes_calls) {
            note("FEC not heard: the controller is " +
                 (md != air_mode::standby ? std::string("in ") + mode_name(md) : busy_reason));
        } else {
            md = air_mode::fec;
            we_send = false;
            remote_fec = true;
            // rx is replaced, not appended, and remote_fec makes tick() end reception once rx is
            // empty.
            rx = rest + "\r\n";
            note("FEC transmission of " + remote_call + " heard");
        }
    } else if (word == "WRU") {
        // '$' queues behind the remote's text and reaches the mailbox in turn.
        if (md == air_mode::arq && !we_send)
            rx += "$";
        else
            note("who-are-you: the remote station needs the turn of an ARQ link");
    } else if (word == "AAB") {
        remote_aab = rest;
    } else if (word == "SPEED") {
        // A negative or unreadable value gives 0: every queued character moves on the next tick,
        // up to the guard.
        char_ms = std::max(0, std::atoi(rest.c_str()));
        note("one character every " + std::to_string(char_ms) + " ms");
    } else {
        // False leaves other / commands to the caller.
        return false;
    }
    return true;
}

std::string air_link::help() const {
    return "Lines without / are the remote station's text (sent with CR LF).\n"
           "/link [CALL [SELCAL]]  the remote station calls the mailbox in ARQ\n"
           "/over                  the remote sends +? (hands the turn over)\n"
           "/brk                   the remote forces a change-over (takes the turn)\n"
           "/wru                   the remote sends who-are-you\n"
           "/end                   the remote ends the link\n"
           "/fec TEXT              an FEC transmission is heard\n"
           "/aab TEXT              the remote's answerback\n"
           "/speed MS              air time of one character (150; 0 instant)";
}

std::string air_link::state_text() const {
    std::string s = mode_name(md);
    if (md == air_mode::arq || md == air_mode::fec || md == air_mode::rtty)
        s += we_send ? ", mailbox sending" : ", remote sending";
    if (changing_over()) s += ", change-over";
    return s + ", " + std::to_string(tx.size()) + " to send, " + std::to_string(rx.size()) +
           " to receive, SELCAL " + (own_selcal.empty() ? "unset" : own_selcal);
}
