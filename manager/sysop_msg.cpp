// Console message entry: the source, the message file, its record.
#include "manager/sysop_msg.h"

#include "console/external.h"
#include "console/window.h"
#include "core/fatal.h"
#include "core/settings.h"
#include "core/state.h"
#include "logs/eventlog.h"
#include "manager/mgr_say.h"
#include "platform/dirsync.h"
#include "platform/dosfile.h"
#include "store/intercept.h"
#include "store/msdir.h"
#include "store/msgfile.h"
#include "store/status.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr const char* scratch = "SYSOP.VRM";

// The type flag of the command word's second letter; 0 for none known.
uint16_t type_of(const char* word) {
    switch (word[1]) {
    case 0:
    case 'P': return MS_PRIVATE;
    case 'B': return MS_BULLETIN;
    case 'T': return MS_TRAFFIC;
    case 'H': return MS_HELP;
    default: return 0;
    }
}

// The text's source: SYSOP.VRM from the editor, or the named file (then the
// stored message of that number).
FILE* open_source(const parsed_line& p) {
    if (p.count == 2 || p.count == 4) {
        dos_remove(scratch);
        run_command(settings.norton == 1 ? "E +9999 SYSOP.VRM" : "E SYSOP.VRM");
        return dos_fopen(scratch, "r");
    }
    const char* name = p.field[p.count - 1];
    if (FILE* fp = dos_fopen_nocase(name, "r")) return fp;
    char stored[64];
    std::snprintf(stored, sizeof stored, "MESSAGES\\%s", name);
    return dos_fopen(stored, "r");
}

// The name of the text's source, for the operator.
const char* source_name(const parsed_line& p) {
    return p.count == 2 || p.count == 4 ? scratch : p.field[p.count - 1];
}

// Cuts every trailing blank, control character and byte above 0x7F.
void cut_trailing(char* line) {
    size_t n = std::strlen(line);
    while (n > 0 && (static_cast<unsigned char>(line[n - 1]) <= 0x20 ||
                     static_cast<unsigned char>(line[n - 1]) > 0x7F))
        line[--n] = 0;
}

// Subject, own R: line, the rest of the source. The file's length, -1 when
// a write failed.
long write_message(FILE* out, FILE* src, int32_t number) {
    char line[128];
    char subject[128] = "";
    while (std::fgets(line, sizeof line, src)) {
        cut_trailing(line);
        if (line[0]) {
            std::strcpy(subject, line);
            break;
        }
    }
    std::fprintf(out, "%s\n", subject);
    if (settings.ownheader == 1) {
        char rline[200];
        format_own_rline(rline, sizeof rline, number, core.now);
        std::fprintf(out, "%s\n\n", rline);
    }
    size_t n;
    while ((n = std::fread(line, 1, sizeof line, src)) > 0) std::fwrite(line, 1, n, out);
    if (!file_commit(out)) return -1;
    return static_cast<long>(dos_file_size(out));
}

} // namespace

void sysop_msg(const parsed_line& p) {
    if (p.count > 5) {
        mgr_say("*** Too Many Parameters\r\n");
        return;
    }
    const uint16_t type = type_of(p.field[0]);
    if (!type) {
        mgr_say("*** Message Type Not Recognized\r\n");
        return;
    }
    const char* at = "";
    if (p.count >= 4) {
        if (std::strcmp(p.field[2], "AT") != 0 && std::strcmp(p.field[2], "@") != 0) {
            mgr_say("*** \"AT\" or \"@\" Missing\r\n");
            return;
        }
        at = p.field[3];
    }
    if (p.count < 2) {
        mgr_say("*** Invalid Command\r\n");
        return;
    }
    // Closed on every way out, an error's restart included.
    const std::unique_ptr<FILE, int (*)(FILE*)> source(open_source(p), std::fclose);
    FILE* src = source.get();
    if (!src) {
        mgr_say("*** Message Not Found\r\n");
        return;
    }
    const int32_t number = get_message_number();
    if (number == 0) { // the range is used up (the status area shows "none"); the text stays
        mgr_say("*** Message Not Filed: No Message Number Left\r\n");
        return;
    }
    mscb m;
    init_mscb(m, static_cast<uint16_t>(type | MS_SYSOP), number, p.field[1], at, words.short_call,
              "");
    char name[32];
    msg_file_name(name, sizeof name, number);
    FILE* out = dos_fopen(name, "w");
    if (!out) {
        char what[64];
        std::snprintf(what, sizeof what, "Cannot Open %s in sysop_msg()", name);
        fatal_error(what);
    }
    const long size = write_message(out, src, number);
    if (std::fclose(out) != 0 || size < 0 || !dos_sync_dir(name)) {
        // Nothing is filed; the operator's text stays where it came from.
        dos_remove(name);
        char what[160];
        std::snprintf(what, sizeof what,
                      "In sysop_msg () %s write failure: message not filed, its text kept in %s",
                      name, source_name(p));
        err_log(what);
        return;
    }
    m.size = static_cast<uint32_t>(size);
    m.orig_number = number;
    char bid[64];
    std::snprintf(bid, sizeof bid, "%ld_%s", static_cast<long>(number), settings.mid);
    copy_cut(m.bid, bid, MSCB_BID);
    append_mscb(&m);
    copy_cut(m.orig_bbs, words.short_call, MSCB_CALL);
    m.orig_time = core.now;
    pending(&m);
    apply_intercept(&m);
    update_mscb(&m);
    // Only now is the message safe in the store.
    dos_remove(scratch);
    log_event(EV_FILED, number, settings.mycall);
    mgr_sayf("*** Message Number %ld to %s Filed\r\n", static_cast<long>(number), m.to);
    wclreol();
}
