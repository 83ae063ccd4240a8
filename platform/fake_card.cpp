// The fake PCI-3000 card (see fake_card.h).
#include "platform/fake_card.h"

bool fake_card::open(uint16_t, int) {
    return allowed;
}

uint8_t fake_card::in(uint16_t port) {
    // A hung_status of 0 or more overrides everything else: the status port reads that value,
    // every other port reads 0xFF, and to_host is left untouched.
    if (hung_status >= 0) return port == 0x262 ? static_cast<uint8_t>(hung_status) : 0xFF;
    switch (port) {
    case 0x260: {
        if (to_host.empty()) return 0;
        uint8_t b = to_host.front();
        to_host.pop_front();
        return b;
    }
    case 0x262: {
        // Each status read uses up one busy count; with busy = 2, two reads set bit 1 and the
        // third clears it unless stuck is set.
        bool cannot_take = stuck || busy > 0;
        if (busy > 0) --busy;
        return static_cast<uint8_t>((to_host.empty() ? 0 : 0x01) | (cannot_take ? 0x02 : 0));
    }
    default: return 0xFF;
    }
}

void fake_card::out(uint16_t port, uint8_t value) {
    // A reset also drops any value bytes still expected, so bytes after it are taken as commands
    // again.
    if (port == 0x264) {
        ++resets;
        to_host.clear();
        values_left = 0;
        until_zero = false;
        if (present) to_host.push_back(0xDF);
        return;
    }
    if (port != 0x261) return;
    written.push_back(value);
    if (until_zero) {
        // Bytes up to and including the 0 are values of 0xA8.
        until_zero = value != 0;
        return;
    }
    if (values_left > 0) {
        --values_left;
        return;
    }
    // A command byte sets how many of the following bytes are values; 0xC4 queues its answer for
    // the program.
    switch (value) {
    case 0xA0:
    case 0xA1:
    case 0xA2:
    case 0xA3:
    case 0xAE: values_left = 1; break;
    case 0xA4:
    case 0xA6: values_left = 5; break;
    case 0xA8: until_zero = true; break;
    case 0xC4:
        if (answer_room) to_host.insert(to_host.end(), {0xC4, room});
        break;
    default: break;
    }
}

std::string fake_card::sent_without_room_requests() const {
    std::string s;
    // This drops every byte equal to 0xC4, including one sent as a value.
    for (uint8_t b : written)
        if (b != 0xC4) s += static_cast<char>(b);
    return s;
}
