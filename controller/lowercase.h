// The lowercase convention of the PK-232, PCI-3000 and escape-command builds
// (setting LOWERCASE 1): lower case and the ASCII signs that the AMTOR
// alphabet lacks travel behind a shift code (the teleprinter's null code).
//
// The PK-232 driver carries the shift code as 0x1F inside its queues (a
// charq cannot hold 0) and the others as 0x00; each passes its own code.
//
// Sending: a capital after lower case, or a small letter after upper case, is
// preceded by the shift code; a sign clears the lower-case state and, when the
// transmit table maps it, goes as shift code + mapped character.
// Receiving: the inverse; a sign after the shift code is looked up in the
// receive table ("x" when it maps to nothing); any other character after the
// shift code toggles lower case; letters come out small while it is on.
#pragma once
#include <cstdint>

constexpr int16_t LC_SHIFT_PK232 = 0x1F;
constexpr int16_t LC_SHIFT_WIRE = 0x00;

// One direction of sending: the lower-case flag and the character held back
// behind a shift code.
struct lc_send {
    int16_t lower = 0;
    int16_t pending = 0; // 0: none
};

// One direction of receiving (received text, or the PK-232 echo).
struct lc_recv {
    int16_t lower = 0;
    int16_t shift_seen = 0;
};

// True for the characters the convention treats as signs:
// 0x21-0x40, 0x5B-0x60, 0x7B-0x7E.
bool lc_is_sign(int16_t ch);

// The character carried for a sign (transmit table), 0 when unmapped.
char lc_xmit_map(int16_t ch);
// The character shown for a carried sign (receive table), 0 when unmapped.
char lc_recv_map(int16_t ch);

// Takes the character held back behind a shift code, 0 when none.
int16_t lc_take_pending(lc_send& s);

// Feeds one character to send. Returns what goes out now; when that is the
// shift code, the character to follow is left in s.pending.
int16_t lc_encode(lc_send& s, int16_t ch, int16_t shift);

// Feeds one received character. Returns the character to deliver, 0 when it
// is dropped (the shift code itself).
int16_t lc_decode(lc_recv& r, int16_t ch, int16_t shift);
