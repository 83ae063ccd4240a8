// The forward queue: the numbers of the pending messages that the routing
// rule sends to one neighbour, in directory order, built at the start of each
// forwarding pass and for the waiting-traffic report at login.
//
// The forwarding table is cached and loaded again only when FORWARD.VRD
// changes (modification time to the nanosecond, size, inode); a deleted file
// leaves the last loaded table in force.
#pragma once
#include "forward/fwdtab.h"
#include "forward/list.h"
#include "platform/filestamp.h"

#include <cstdint>
#include <memory>

struct MsgRef : ListItem {
    int32_t number;
    explicit MsgRef(int32_t n) : number(n) {}
};

struct FwdQueue : List {
    MsgRef* current = nullptr; // the entry under offer; null when used up
};

struct routing_state {
    std::unique_ptr<FwdTable> fwdtab; // null until the first build
    file_stamp fwdtab_time;           // FORWARD.VRD when fwdtab was loaded
    bool fwdtab_seen = false;         // fwdtab_time holds a stamp
    std::unique_ptr<FwdQueue> fwdq;   // the current queue (forwarding, login)
};

extern routing_state routing;

// Forgets the cached table and the current queue (tests).
void routing_reset();

// Destroys `old` and builds the queue for `neighbour`: pending private and
// traffic messages (and bulletins when with_bulletins) that are not cancelled
// and that route_ok sends to it. The directory records are not changed.
std::unique_ptr<FwdQueue> build_fwdq(const char* neighbour, std::unique_ptr<FwdQueue> old,
                                     bool with_bulletins);
// The number of the entry under offer; 0 when none (or no queue).
int32_t fwdq_current(const FwdQueue* q);
// Moves to the next entry and returns its number; 0 at the end.
int32_t fwdq_next(FwdQueue* q);
