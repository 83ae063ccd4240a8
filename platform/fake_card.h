// A PCI-3000 card for tests: plays the card's side of the I/O ports.
//
// Port 0x264: writing resets the card, which then has 0xDF for the program
// (when `present`). Port 0x262: bit 0 while the card has a byte for the
// program, bit 1 while it cannot take one (`busy` reads of the status, or
// always with `stuck`). Port 0x261: every byte is kept in `written`; a card
// command 0xC4 is answered with 0xC4 and `room` (when `answer_room`). The
// bytes that follow a command as its values (0xA0-0xA3 and 0xAE one byte,
// 0xA4 and 0xA6 five, 0xA8 up to its 0) are never taken as commands.
// Port 0x260: the next byte of `to_host` (0 when none).
#pragma once
#include "platform/ioport.h"

#include <deque>
#include <initializer_list>
#include <string>
#include <vector>

class fake_card : public io_ports {
  public:
    bool allowed = true; // open() grants the ports
    bool present = true; // the reset is answered with 0xDF
    bool stuck = false;  // the card never takes a byte
    int busy = 0;        // this many more status reads say the card cannot take a byte
    // 0 or more: a hung or vanished card whose status port always reads this
    // and whose data port reads 0xFF (a vanished card reads 0xFF everywhere).
    int hung_status = -1;
    bool answer_room = true;
    uint8_t room = 255;
    int resets = 0;
    std::deque<uint8_t> to_host;
    std::vector<uint8_t> written;

    bool open(uint16_t base, int count) override;
    std::string why() const override { return "Operation not permitted"; }
    uint8_t in(uint16_t port) override;
    void out(uint16_t port, uint8_t value) override;

    // Bytes the card has for the program.
    void feed(std::initializer_list<uint8_t> bytes) { to_host.insert(to_host.end(), bytes); }
    void feed_text(const std::string& s) { to_host.insert(to_host.end(), s.begin(), s.end()); }
    // The written bytes as a string, and without the room requests 0xC4.
    std::string sent() const { return std::string(written.begin(), written.end()); }
    std::string sent_without_room_requests() const;

  private:
    int values_left = 0;     // value bytes still to come after a command
    bool until_zero = false; // the answerback text after 0xA8
};
