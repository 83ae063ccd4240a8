// The controller model of pk232emu: a PK-232 that starts on its verbose
// command line, goes into host mode on "HOST Y", answers command blocks,
// carries text over a simulated AMTOR link, and a remote station at the
// other end of that link.
//
//   mailbox                          pk232emu                   remote
//   ---- verbose: *, XF OFF, ... ---> echoed, "cmd:"
//   ---- 11 18 03 "HOST Y" CR ------> host mode
//   ---- SOH SOH 'O' "OP" ETB ------> SOH 'O' "OPAM0R" ETB
//   ---- SOH SOH ' ' text ETB ------> on the air, 3 characters per 450 ms,
//   <--- SOH '/' echo ETB ----------  echoed as they go          --> shown
//   <--- SOH '0' text ETB ----------  received text              <-- typed
//
// Inside a block the bytes 0x01, 0x10 and 0x17 travel behind a DLE (0x10),
// both ways.
//
// With an air wire (--air) a second pk232emu shares the channel, and its
// mailbox is the other station: a call from either mailbox reaches the
// other emulator, which answers when the SELCAL is its own. The events on
// the wire, one line each:
//
//   CALL <selcal>   this station calls; ANSWER   the called station answers
//   C <hex>         one character on the air, sent at the sender's speed
//   BREAK           the receiving station forces a change-over (AG)
//   TRAFFIC 0|1     the sender's transmit buffer ran empty / has text
//   END             the link ends (AM, Ctrl-D in the text)
//
// "+?" hands the turn over on both sides; a who-are-you is answered by the
// receiving unit itself with its answerback (AU) and "+?", as a real unit
// does, without troubling its mailbox.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct emu {
    // Configuration.
    std::string remote_call = "W1XYZ";
    std::string remote_selcal = "WXYZ";
    std::string remote_aab;  // empty: "DE <call> <selcal>"
    bool answers_wru = true; // the remote answers the who-are-you with its answerback
    int char_ms = 150;       // air time of one character (3 per 450 ms block)
    bool silent = false;     // answers nothing while set
    bool log_frames = false;

    enum class mode { standby, phasing, arq, listen, fec, packet };

    // State.
    bool host = false;
    bool air_joined = false; // a second emulator shares the channel
    bool air_link = false;   // the link (or call) is with that emulator's station
    bool air_answered = false;
    bool peer_traffic = false; // the other station has text waiting to send
    bool told_traffic = false; // what this station last told it
    std::string auto_tx;       // this unit's answerback, ahead of the mailbox's text
    std::string air_out;       // wire events for the other emulator, taken by the caller
    mode md = mode::standby;
    bool we_send = false;  // the mailbox's station holds the turn
    std::string tx;        // mailbox text not yet on the air
    std::string rx;        // remote text not yet on the air
    std::string echo_wait; // sent characters not yet echoed
    std::string my_aab, my_selcal;
    int64_t now_ms = 0;
    int64_t next_char_ms = 0;
    int64_t phase_until = 0;
    int64_t changeover_until = 0;
    char prev_sent = 0, prev_recv = 0;

    // Everything the mailbox put on the air, for scripts that wait for a text.
    std::string sent_text;
    // Bytes for the host and lines for the operator, taken by the caller.
    std::string out;
    std::vector<std::string> log;

    void from_host(uint8_t b);              // a byte from the mailbox
    void tick(int64_t ms);                  // the clock moved on to `ms`
    void command(const std::string& line);  // an operator or script line
    void from_air(const std::string& line); // an event from the other emulator
    void air_lost();                        // the other emulator went away
    std::string op_answer() const;          // the OPMODE answer now
    std::string state_text() const;

  private:
    // Verbose command line.
    std::string vline;
    // Host block being read.
    bool in_block = false, dle = false;
    int btype = -1;
    std::string block;
    // Text the mailbox sent, collected into lines for the operator.
    std::string shown;
    std::string rx_frame;   // received characters of this tick, one block
    bool fec_heard = false; // an FEC transmission of the remote station

    void verbose_byte(uint8_t b);
    void host_byte(uint8_t b);
    void handle_block();
    void host_command(const std::string& text);
    void send_block(uint8_t type, const std::string& data);
    void answer(const std::string& mnemonic);
    void air_step();
    void send_char(char c);
    void recv_char(char c);
    void flush_echo();
    void link_down(const char* why, bool tell_peer = true);
    void air(const std::string& event);
    void air_char(char c);
    void changeover(bool to_us);
    void show_sent(char c);
    void end_shown_line(); // the mailbox's line so far goes to the log
    void note(const std::string& s);
};
