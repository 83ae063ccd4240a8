// What a mailbox put on the air, read from its emulator's log. The emulator
// cuts the mailbox's text into "MBX: " lines wherever its transmit buffer
// ran empty, so the text is joined again: `text` holds the pieces run
// together, and each of the emulator's own lines ("[emu] ...") between LFs.
// From it: the numbers the mailbox issued to callers ("Msg Nr N" prompts)
// and the messages it acknowledged ("Nr N Filed", to a caller or a partner).
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct air_log {
    std::string text;                     // the mailbox's text and the emulator's lines
    size_t lines_done = 0;                // the emulator's log is read up to here
    size_t scanned = 0;                   // `text` is read for numbers up to here
    int32_t top_issued = 0;               // the highest number issued or acknowledged so far
    std::string token;                    // subject of the message a caller is sending now
    std::map<int32_t, std::string> acked; // number -> subject token (empty: a partner's)
    int32_t caller_acks = 0, partner_acks = 0;
    std::vector<std::string> problems; // a number issued or acknowledged again

    // Takes the whole lines of the emulator's `log` after `lines_done`, and
    // reads the numbers of what is complete.
    void read(const std::string& log);
    // Forgets text before `keep` (a long soak); positions move with it.
    void drop_before(size_t keep);
};
