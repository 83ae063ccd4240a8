// P and PN: messages on the printer, interrupted by any key.
#include "core/fatal.h"
#include "core/fields.h"
#include "core/refresh.h"
#include "core/settings.h"
#include "logs/eventlog.h"
#include "logs/printer.h"
#include "manager/mgr.h"
#include "manager/mgr_say.h"
#include "platform/ascii.h"
#include "platform/dosfile.h"
#include "platform/keyboard.h"
#include "store/search.h"
#include "store/status.h"

#include <cstdio>
#include <cstring>

namespace {

bool printer_refused() {
    // Printing goes ahead only when the printer is open and settings.prtlog is exactly 1; any
    // other prtlog value is answered as assigned to a channel.
    if (!redraw.printer_ok) {
        mgr_say("*** Printer Not Open\r\n");
        return true;
    }
    if (settings.prtlog != 1) {
        mgr_say("*** Printer Assigned to Channel\r\n");
        return true;
    }
    return false;
}

} // namespace

void print_msg(int32_t number) {
    char name[40];
    std::snprintf(name, sizeof name, "MESSAGES\\%ld", static_cast<long>(number));
    FILE* fp = dos_fopen(name, "r");
    if (!fp) {
        mgr_say("*** Message Not Found\r\n");
        return;
    }
    mscb_search s;
    mscb* m = search_start(s, FM_MINNUM | FM_CANCELLED, 0xFFFF, number, nullptr, false);
    // The search can return a later record or none; a different number is treated as no record,
    // and the heading then shows "?".
    if (m && m->number != number) m = nullptr;
    printer_puts("\n\n");
    // A new page starts when fewer than 10 lines remain, e.g. with maxlines 60 after 51 printed
    // lines.
    if (prn.printer_lines > settings.maxlines - 10) printer_putc('\f');
    char head[96];
    // Without a record the heading names the number only.
    std::snprintf(head, sizeof head, "\r\nMessage Number: %ld  To: %s  From: %s\r\n\n",
                  static_cast<long>(number), m ? m->to : "?", m ? m->from : "?");
    printer_puts(head);
    char line[80];
    while (std::fgets(line, sizeof line, fp)) {
        // kbd_hit only looks and does not read, so the key stays waiting; the page is ejected and
        // the file closed before returning.
        if (kbd_hit()) {
            mgr_say("*** Printing Interrupted\r\n");
            printer_putc('\f');
            std::fclose(fp);
            return;
        }
        printer_puts(line);
    }
    std::fclose(fp);
    // Only a pending, non-traffic message to this station's call or SYSOP is marked forwarded and
    // logged as read; printing any other message changes no record.
    if (m && (m->flags & MS_PENDING) && !(m->flags & MS_TRAFFIC) &&
        (equal_nocase(m->to, words.short_call) || equal_nocase(m->to, "SYSOP"))) {
        forwarded(m);
        log_event(EV_READ, number, settings.mycall);
    }
    if (settings.msgff == 1) printer_putc('\f');
}

// The P row of the manager's table: "P number" or "PN".
void mgr_print(const parsed_line& p) {
    if (printer_refused()) return;
    // Only a first field of exactly "P" prints one number; every other word routed to this row
    // takes the PN path.
    if (std::strcmp(p.field[0], "P") == 0) {
        mgr_say("*** WAIT - Press any key to interrupt...\r\n");
        print_msg(mgr_number(p.field[1]));
        mgr_say("*** Printing Complete\r\n");
        return;
    }
    int32_t numbers[99];
    int n = 0;
    mscb_search s;
    // Numbers are collected first, at most 99 and without traffic messages, and printed
    // afterwards.
    for (mscb* m = search_start(s, FM_TO, 0x0117, 0, words.short_call, false); m && n < 99;
         m = search_next(s))
        if (!(m->flags & MS_TRAFFIC)) numbers[n++] = m->number;
    if (n == 0) {
        mgr_say("*** None Found\r\n");
        return;
    }
    // When I/O cannot be suspended, nothing is printed and nothing is said.
    if (!suspend_io()) return;
    mgr_say("*** WAIT - Press any key to interrupt...\r\n");
    // A key left waiting interrupts each remaining message right after its heading, because
    // print_msg never consumes it.
    for (int i = 0; i < n; ++i) print_msg(numbers[i]);
    printer_putc('\f');
    resume_io();
    mgr_say("*** Printing Complete\r\n");
}
