// KB, K and CANCEL, RESTORE: status changes by number or range.
#include "core/settings.h"
#include "manager/mgr.h"
#include "manager/mgr_say.h"
#include "store/search.h"
#include "store/status.h"

namespace {

// Cancels every record from `first` to `last` (only `first` when last is
// 0) that `pick` accepts, each reported by `report`, then "*** Done".
template <class Pick, class Report>
void cancel_range(int32_t first, int32_t last, Pick pick, Report report) {
    mscb_search s;
    for (mscb* m = search_start(s, FM_MINNUM | FM_CANCELLED, 0xFFFF, first, nullptr, false); m;
         m = search_next(s)) {
        if (last == 0 ? m->number != first : m->number > last) break;
        if (pick(*m)) {
            cancel(m);
            report(*m);
        }
        if (last == 0) break;
    }
    mgr_say("*** Done\r\n");
}

} // namespace

void cancel_bulletins(int32_t first, int32_t last) {
    cancel_range(
        first, last, [](const mscb& m) { return (m.flags & MS_BULLETIN) != 0; },
        [](const mscb& m) {
            mgr_sayf("*** Bulletin Number %ld Cancelled\r\n", static_cast<long>(m.number));
        });
}

void cancel_msgs(int32_t first, int32_t last) {
    cancel_range(
        first, last, [](const mscb&) { return true; },
        [](const mscb& m) {
            mgr_sayf("*** Message Number %ld To %s Cancelled\r\n", static_cast<long>(m.number),
                     m.to);
        });
}
