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

    void from_host(uint8_t b);             // a byte from the mailbox
    void tick(int64_t ms);                 // the clock moved on to `ms`
    void command(const std::string& line); // an operator or script line
    std::string op_answer() const;         // the OPMODE answer now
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
    void link_down(const char* why);
    void changeover(bool to_us);
    void show_sent(char c);
    void note(const std::string& s);
};
