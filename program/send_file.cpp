// Send File: the name dialog and the file handed to the file pump.
#include "program/send_file.h"

#include "console/window.h"
#include "core/fatal.h"
#include "core/link.h"
#include "forward/transfer_state.h"
#include "platform/dosfile.h"
#include "platform/regular_file.h"

#include <cstdio>

namespace {

constexpr int16_t name_max = 78;

FILE* open_regular(const char* name) {
    return dos_regular_file(name) ? dos_fopen_nocase(name, "r") : nullptr;
}

} // namespace

void send_file_dialog() {
    if (lnk.sending != 1) {
        notice("Only When Transmitting");
        return;
    }
    window* before = wcurrent();
    wpopup(30, 1, 80, 4);
    const bool opened = wcurrent() != before;
    wputs(wcurrent(), "File to send:\r\n");
    char name[name_max + 1] = "";
    const int16_t n = wedit(name, name_max);
    if (opened) wclose();
    if (n < 0 || name[0] == '\0') return;
    FILE* fp = open_regular(name);
    if (!fp) {
        char stored[sizeof "MESSAGES\\" + name_max];
        std::snprintf(stored, sizeof stored, "MESSAGES\\%s", name);
        fp = open_regular(stored);
    }
    if (!fp) {
        notice("File Not Found");
        return;
    }
    // A file still being sent gives way to the new one.
    if (xfr.send_fp) std::fclose(xfr.send_fp);
    xfr.send_fp = fp;
    xfr.send_fp_is_operator = 1;
}
