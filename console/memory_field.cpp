// The free-memory field. A DOS station showed its own free heap in bytes;
// here what runs short is the machine's memory, and in bytes six digits
// would always read 999999, so the field counts MiB of MemAvailable.
#include "console/memory_field.h"

#include "console/layout.h"
#include "platform/meminfo.h"

#include <cstdio>

void show_memory() {
    if (!con.frame_wdo) return;
    const int64_t bytes = mem_available();
    char text[8] = "??????";
    if (bytes >= 0) {
        const int64_t mib = bytes / (1024 * 1024);
        std::snprintf(text, sizeof text, "%06lu",
                      static_cast<unsigned long>(mib < 999999 ? mib : 999999));
    }
    wcolor(WC_STATUS, 0);
    wputs_at(con.frame_wdo, 17, 21, text);
    wcolor(WC_WINDOW, 0);
    wselect(con.kbd_wdo);
}
