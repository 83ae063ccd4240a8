// The received-text line filter (see line_filter.h).
#include "controller/line_filter.h"

#include "controller/charq.h"

namespace {
bool printable(int16_t c) {
    return (c & 0xFF) >= 0x20;
}
} // namespace

void line_filter_put(line_filter& f, int16_t c, charq* q) {
    if (c == 0x0D) {
        ++f.cr_run;
        if (f.lf_run != 0) return;
        if (f.cr_run == 1) { // the line end itself; a second CR goes on as it is
            charq_put(0x0A, q);
            f.column = 0;
            return;
        }
    }
    if (c == 0x0A) ++f.lf_run;
    if (printable(c)) f.cr_run = f.lf_run = 0;
    if ((f.cr_run == 1 && f.lf_run == 1) || f.lf_run > 2) return;
    if (c == 0x0A) f.column = 0;
    if (printable(c)) ++f.column;
    if (f.column > 79) {
        charq_put(0x0A, q);
        f.column = 0;
    }
    charq_put(c, q);
    if (f.prev == '+' && c == '?') {
        charq_put(0x0A, q);
        f.column = 0;
    }
    f.prev = c;
}
