// The simulated AMTOR air between a controller and one remote station, shared
// by escemu and wordemu. The controller model steers its side (call, FEC,
// listen, turn, standby, text into its transmit buffer); the operator or a
// script steers the remote station (calls, text, "+?", break, end, FEC,
// who-are-you).
//
//   controller (this station)        air                  remote station
//   call SELCAL ---------------------> phasing, 3 blocks --> answers any SELCAL
//   text, one character per char_ms -> "MBX: " lines
//   ... "+?" ------------------------> change-over, 1 block: the remote sends
//   <- heard, one per char_ms -------- typed lines (CR LF)   /over sends "+?"
//   take_turn (the receiver breaks) -> change-over: this station sends
//   "$" (who-are-you) ---------------> the remote answers "<CR><LF><aab>+?"
//   0x04 reached in the buffer ------> end of link or transmission: standby
//
// On the air "$" is the who-are-you signal, 0x00 the teleprinter's null code
// (the remote decodes the mailbox's null-code lower case for its display) and
// 0x04 in the transmit buffer the end of the link or of the transmission.
#pragma once
#include "text.h"

#include <cstdint>
#include <string>
#include <vector>

enum class air_mode { standby, phasing, arq, fec, rtty, listen };

struct air_link {
    // The remote station.
    std::string remote_call = "W1XYZ";
    std::string remote_selcal = "WXYZ";
    std::string remote_aab; // empty: "DE <call> <selcal>"
    int char_ms = 150;      // air time of one character; a block is three

    // This station's controller: its SELCAL, and whether it takes calls now.
    std::string own_selcal;
    std::string dial_selcal; // the SELCAL the remote dials: the first one set
    bool takes_calls = true;
    std::string busy_reason; // why no call is taken, for the operator

    air_mode md = air_mode::standby;
    bool we_send = false; // this station holds the turn (ARQ) or transmits
    std::string tx;       // the controller's transmit buffer, not yet on the air
    std::string rx;       // the remote's text, not yet on the air

    // Taken by the controller model after each tick.
    std::string heard;  // characters that came off the air for this station
    std::string on_air; // characters this station put on the air
    // Everything the mailbox put on the air, decoded, for /expect.
    std::string sent_text;
    // Lines for the operator, taken by the runner.
    std::vector<std::string> log;

    // ---- controller side
    void set_selcal(const std::string& s);
    void call(const std::string& selcal);
    void transmit(air_mode mode); // fec or rtty, this station sending
    void listen();
    void standby(const std::string& why); // drop at once, buffer cleared
    void take_turn();                     // the receiving side breaks in
    void give_turn();                     // the sending side hands over
    bool put(char c);                     // false: the buffer is full
    void clear_tx();

    // link_status as the controllers report it: 2 TFC, 3 IDL, 4 OVR (a
    // change-over), 5 PHA, 6 SBY.
    int status() const;
    bool changing_over() const { return now_ms < changeover_until; }

    // ---- remote side: an operator line; false when it is no air command.
    bool command(const std::string& line);
    std::string help() const;
    std::string state_text() const;

    void tick(int64_t ms);
    void note(const std::string& s) { log.push_back("[emu] " + s); }

  private:
    int64_t now_ms = 0, next_char_ms = 0, phase_until = 0, changeover_until = 0;
    bool remote_fec = false; // the remote's FEC transmission is being heard
    bool remote_calls = false;
    char prev_sent = 0, prev_recv = 0;
    std::string shown; // the mailbox's line being collected for the operator
    bool lc = false, shift_seen = false;

    int block_ms() const { return 3 * char_ms; }
    void send_char(char c);
    void recv_char(char c);
    void changeover(bool to_us);
    void link_down(const std::string& why);
    void show_sent(char c);
    void flush_shown();
};
