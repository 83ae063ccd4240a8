// What the escape-command and the word-command controller models have in
// common: a silent unit ignores what it is sent; 0x05 asks for the single
// status byte at any moment, whatever else is going on; 0x18 in the text
// clears the transmit buffer and DEL (letters shift) is only noted; text
// with nothing to carry it is dropped, and a full transmit buffer drops
// text, each told once to the operator.
#pragma once
#include "runner.h"

#include <cstdint>
#include <string>

struct status_unit : unit {
    void from_host(uint8_t b) final;
    virtual uint8_t status_byte() const = 0;

  protected:
    // A byte from the mailbox that is no status request.
    virtual void host_byte(uint8_t b) = 0;
    // "status byte XX", for state_text().
    std::string status_shown() const;
    // 0x18 and DEL in the text stream; false for any other byte.
    bool buffer_byte(uint8_t b);
    // Into the transmit buffer; a full one is noted once until it empties.
    void put_text(char c);
    // Text with nothing to carry it: logged, after `why`, by end_tick.
    void drop_text(char c);
    // At the end of each tick: the dropped text's line, the full buffer's
    // note cleared once the buffer is empty.
    void end_tick(const char* why);

  private:
    std::string dropped;
    bool full_noted = false;
};
