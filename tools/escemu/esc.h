// The controller model of escemu: an AMTOR controller steered by escape
// commands and by control bytes in its text stream, reporting its state in
// single status bytes.
//
//   mailbox                              escemu                    remote
//   ESC "I" WXYZ "L0N0T90A" ----------> SELCAL WXYZ, parameters, standby
//   0x05 (once a second) -------------> status byte, bit 7 set
//   <--- 0x80 | mode<<4 | sending<<3 | status
//   0x01 "WXYZ" CR -------------------> call WXYZ: phasing; the CR is text
//   text ------------------------------> transmit buffer -> on the air -> shown
//   "+?" in the text ------------------> change-over          <- typed lines
//   <--- received text ----------------  ("'" as 0x07, who-are-you as "$")
//   0x03 ------------------------------> the receiver breaks in: change-over
//   "$" -------------------------------> who-are-you          <- answerback
//   0x04 ------------------------------> when reached: end of link or FEC
//   0x02 / 0x06 -----------------------> FEC transmission / listen
//   0x18 ------------------------------> transmit buffer cleared
//   ESC "R" 0x02 ... ESC "A" ----------> RTTY transmission (carrier test), standby
//   ESC alone -------------------------> command open: status ESC, no calls taken
//
// Status byte: bits 0-2 the link status (2 TFC, 3 IDL, 4 OVR during a
// change-over, 5 PHA, 6 SBY, 7 ESC while a command is open), bit 3 this
// station sending, bits 4-5 the mode (0 ARQ and listen, 1 FEC, 2 RTTY). A
// status byte is sent only when asked for by 0x05, at any moment, also inside
// an open command.
//
// Quirks the mailbox has to live with:
// - A command reads everything up to and including an "A" or "a", so a SELCAL
//   with an A in it ends the command early; what follows is text.
// - In standby the mode and sending bits are those of the last link or
//   transmission (0x8E after a link this station ended), not FEC receiving.
// - Text sent in standby has nothing to carry it and is dropped; text sent
//   while phasing waits for the link.
// - The null code travels as 0x00 both ways; letters go on the air as capitals.
#pragma once
#include "status_unit.h"

#include <map>

struct esc_unit : status_unit {
    const char* name() const override { return "escemu"; }
    const char* title() const override { return "escape-command controller"; }
    void tick(int64_t ms) override;
    std::string state_text() const override;
    uint8_t status_byte() const override;

  private:
    bool in_command = false; // an ESC came, its "A" not yet
    std::string command_text;
    char param = 0; // the letter whose argument is being read
    std::string arg;
    bool rtty_armed = false; // "R": the next 0x02 transmits in RTTY
    std::map<char, std::string> params;
    int call_pos = -1; // 0x01 came: characters of the SELCAL being collected
    std::string call_selcal;
    int last_mode = 1; // the mode and sending bits that standby reports
    bool last_send = false;

    void host_byte(uint8_t b) override;
    int mode_bits() const;
    void command_byte(uint8_t b);
    void end_param();
    void text_byte(uint8_t b);
    void deliver(char c);
};
