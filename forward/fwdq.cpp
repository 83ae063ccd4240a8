// Building and walking the forward queue.
#include "forward/fwdq.h"

#include "core/fields.h"
#include "platform/dosfile.h"
#include "store/mscb.h"
#include "store/search.h"

routing_state routing;

namespace {
constexpr const char* forward_file = "FORWARD.VRD";

bool table_readable() {
    FILE* fp = dos_fopen_nocase(forward_file, "r");
    if (!fp) return false;
    std::fclose(fp);
    return true;
}
} // namespace

void routing_reset() {
    routing.fwdq.reset();
    routing.fwdtab.reset();
    routing.fwdtab_time = file_stamp{};
    routing.fwdtab_seen = false;
}

std::unique_ptr<FwdQueue> build_fwdq(const char* neighbour, std::unique_ptr<FwdQueue> old,
                                     bool with_bulletins) {
    file_stamp now_stamp;
    // A changed table replaces the cached one only when it can be read: a
    // file caught unreadable keeps the table in use (tried again next time).
    if (dos_file_stamp(forward_file, now_stamp) &&
        (!routing.fwdtab_seen || !(now_stamp == routing.fwdtab_time)) && table_readable()) {
        routing.fwdtab_time = now_stamp;
        routing.fwdtab_seen = true;
        routing.fwdtab.reset();
    }
    list_destroy(old);
    auto q = std::make_unique<FwdQueue>();
    if (!routing.fwdtab) routing.fwdtab = fwdtab_load(forward_file);
    FwdTable& table = *routing.fwdtab;
    if (!table.loaded) return q;

    char nb[64];
    copy_cut(nb, neighbour, sizeof nb);
    const uint16_t mask = MS_PENDING | MS_AMTOR | MS_PACKET | MS_SYSOP | MS_PRIVATE | MS_TRAFFIC |
                          (with_bulletins ? MS_BULLETIN : 0);
    // A search of its own: a walk the caller is in the middle of stays where
    // it is. route_ok upper-cases the texts of its record, never the file.
    mscb_search s;
    for (mscb* m = search_start(s, FM_MINNUM, mask, 1, nullptr, false); m; m = search_next(s)) {
        if (route_ok(table, m->to, m->at, nb)) list_append(*q, std::make_unique<MsgRef>(m->number));
    }
    q->current = static_cast<MsgRef*>(list_first(*q));
    return q;
}

int32_t fwdq_current(const FwdQueue* q) {
    return q && q->current ? q->current->number : 0;
}

int32_t fwdq_next(FwdQueue* q) {
    if (!q) return 0;
    q->current = static_cast<MsgRef*>(list_next(*q));
    return fwdq_current(q);
}
