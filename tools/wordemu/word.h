// The controller model of wordemu: an AMTOR controller steered by command
// lines of words, reporting its state in single status bytes.
//
//   mailbox                              wordemu                   remote
//   ESC "ECHO 0" CR LF ---------------> command mode; no echo of sent text
//   "SEL WXYZ" CR LF "TIM 90" CR LF ... parameters (one "command" line each)
//   "STA" CR LF or 0x05 --------------> status byte, bit 7 set
//   <--- 0x80 | code<<4 | sending<<3 | status
//   ESC "ARQ WXYZ" CR LF "STA" CR LF -> call WXYZ: phasing; on line once linked
//   text ------------------------------> transmit buffer -> on the air -> shown
//   "+?" in the text ------------------> change-over          <- typed lines
//   <--- received text ----------------  (who-are-you as 0x17, a character
//                                         the air has no code for as 0x1A)
//   0x02 (0x03) -----------------------> the receiver breaks in (changes over)
//   0x17 or "$" -----------------------> who-are-you          <- answerback
//   0x04 ------------------------------> when reached: end of link or FEC
//   ESC "FEC" / ESC "LISTEN" ----------> FEC transmission / listen, on line
//   ESC "RTTY" CR LF 0x02 -------------> RTTY transmission (carrier test)
//   ESC "SEL XXXX" CR LF --------------> a SELCAL nobody dials: no calls
//
// Command mode and on line: an ESC takes the unit off the air at once (link
// or transmission dropped, buffer cleared) into command mode, where every
// line up to CR is a command word and its argument. FEC, LISTEN and RTTY's
// 0x02 put it on line at once, an ARQ call once the link is up, and a call
// from another station when it answers; on line, bytes are text. Back in
// standby it is in command mode again.
//
// Status byte: bits 0-2 the link status (2 TFC, 3 IDL, 4 OVR during a
// change-over, 5 PHA, 6 SBY), bit 3 this station sending, bits 4-6 a code:
// 0 a command line is being read (between ESC and its CR), 1 standby, 2 ARQ,
// 3 FEC, 4 RTTY, 5 listening to ARQ. Sent only when asked for (0x05, STA).
//
// Quirks the mailbox has to live with: from power-up the unit echoes every
// character it puts on the air back as received text (ECHO 1) and answers a
// who-are-you itself with its SELCAL (WRU 1); lower case goes on the air only
// with LCA 1, otherwise capitals both ways.
#pragma once
#include "status_unit.h"

#include <map>

struct word_unit : status_unit {
    const char* name() const override { return "wordemu"; }
    const char* title() const override { return "word-command controller"; }
    void tick(int64_t ms) override;
    std::string state_text() const override;
    uint8_t status_byte() const override;

  private:
    bool command_mode = true;
    bool esc_open = false; // an ESC came, its line not yet ended
    bool line_end = false; // a command line just ended: its LF is no text
    std::string line;
    bool rtty_armed = false;
    bool echo = true, wru = true, lca = false;
    std::map<std::string, std::string> params; // kept and shown only

    void host_byte(uint8_t b) override;
    void command_byte(uint8_t b);
    void run_command(const std::string& text);
    void text_byte(uint8_t b);
    void deliver(char c);
};
