// The network program's limit on connections: at most net_rate_max from one
// address in any 60 seconds. A small table of recent addresses: when it is
// full, the address heard from longest ago gives up its place.
#pragma once
#include <cstdint>

constexpr int net_rate_max = 5; // connections a minute from one address
constexpr int64_t net_rate_window = 60;
constexpr int net_rate_slots = 32; // addresses remembered

struct net_rate_slot {
    char addr[48] = "";
    int64_t times[net_rate_max] = {}; // the last connections, oldest first
    int count = 0;
};
struct net_rate_table {
    net_rate_slot slot[net_rate_slots];
};

// A connection from `addr` at `now`: true when it is within the limit (and
// counted), false when it must be closed at once.
bool net_rate_allow(net_rate_table& t, const char* addr, int64_t now);
