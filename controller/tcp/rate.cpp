// The per-address connection limit.
#include "controller/tcp/rate.h"

#include <cstring>

namespace {

int64_t newest(const net_rate_slot& s) {
    return s.count ? s.times[s.count - 1] : 0;
}

// Finds the slot already holding `addr`; otherwise it takes an empty slot, or the one whose last
// connection is oldest, clears it and copies in the address, cut to 47 characters.
net_rate_slot& slot_for(net_rate_table& t, const char* addr) {
    net_rate_slot* oldest = &t.slot[0];
    for (net_rate_slot& s : t.slot) {
        if (s.addr[0] && std::strcmp(s.addr, addr) == 0) return s;
        if (newest(s) < newest(*oldest) || (!s.addr[0] && oldest->addr[0])) oldest = &s;
    }
    *oldest = net_rate_slot{};
    std::strncpy(oldest->addr, addr, sizeof oldest->addr - 1);
    return *oldest;
}

} // namespace

bool net_rate_allow(net_rate_table& t, const char* addr, int64_t now) {
    net_rate_slot& s = slot_for(t, addr);
    // Forget what is older than the window.
    int keep = 0;
    // Keeps only the times in (now-60, now]: at now 100, a time of 40 goes and 41 stays, and so
    // does any time after `now`.
    for (int i = 0; i < s.count; ++i)
        if (s.times[i] > now - net_rate_window && s.times[i] <= now) s.times[keep++] = s.times[i];
    s.count = keep;
    if (s.count >= net_rate_max) return false;
    s.times[s.count++] = now;
    return true;
}
