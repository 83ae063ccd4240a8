// Status changes of messages and the traffic counters.
#include "store/status.h"

#include "core/fatal.h"
#include "core/fields.h"
#include "core/settings.h"
#include "core/state.h"
#include "platform/dosfile.h"
#include "platform/timefmt.h"
#include "store/find.h"
#include "store/msdir.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

// Only the bits in clear are replaced. For example, a pending message with clear MS_STATUS and set
// MS_FORWARDED keeps its channel and type bits and changes only its status.
void set_flags(mscb* m, uint16_t clear, uint16_t set) {
    m->flags = static_cast<uint16_t>((m->flags & ~clear) | set);
}

// A bulletin whose address names another mailbox first is to be forwarded.
bool addressed_elsewhere(const mscb* m) {
    // An empty at field means no other mailbox is named. Otherwise only the first part of at is
    // compared with this station's short call, ignoring case.
    return m->at[0] && !equal_nocase(at_first(m->at), words.short_call);
}

// This reads the leading digits of field i and stops at the first non-digit, so "12x" gives 12 and
// an empty field gives 0. Accumulation stops once v reaches 100000000, so v never exceeds
// 999999999 and cannot overflow int32_t.
int32_t count_field(const parsed_line& p, int i) {
    int32_t v = 0;
    for (const char* s = p.field[i]; *s >= '0' && *s <= '9' && v < 100000000; ++s)
        v = v * 10 + (*s - '0');
    return v;
}

} // namespace

void forwarded(mscb* m) {
    if (!m) {
        err_log("In forwarded () null pmscb");
        return;
    }
    // Traffic is counted as sent only the first time it is forwarded; a message already marked
    // forwarded is not counted again.
    if (!(m->flags & MS_FORWARDED) && (m->flags & MS_TRAFFIC)) count_traffic(1);
    // A bulletin becomes static once forwarded; every other message becomes forwarded.
    set_flags(m, MS_STATUS, (m->flags & MS_BULLETIN) ? MS_STATIC : MS_FORWARDED);
    m->fwd_time = core.now;
    update_mscb(m);
}

void cancel(mscb* m) {
    if (!m) {
        err_log("In cancel () null pmscb");
        return;
    }
    set_flags(m, MS_STATUS, MS_CANCELLED);
    update_mscb(m);
}

void pending(mscb* m) {
    if (!m) {
        err_log("In pending () null pmscb");
        return;
    }
    // Received traffic is counted only when the message was not already pending, and never for
    // sysop messages.
    if (!(m->flags & MS_PENDING) && (m->flags & MS_TRAFFIC) && !(m->flags & MS_SYSOP))
        count_traffic(0);
    uint16_t status = MS_STATIC;
    if (m->flags & (MS_PRIVATE | MS_TRAFFIC))
        status = MS_PENDING;
    else if ((m->flags & MS_BULLETIN) && addressed_elsewhere(m))
        status = MS_PENDING;
    // MS_CANCELLED is cleared as well, so marking a cancelled message pending brings it back.
    // Resetting filed restarts the age the scrub measures.
    set_flags(m, MS_STATUS | MS_CANCELLED, status);
    m->filed = core.now;
    update_mscb(m);
}

void reject(mscb* m) {
    if (!m) {
        err_log("In reject () null pmscb");
        return;
    }
    set_flags(m, MS_STATUS, MS_REJECTED);
    update_mscb(m);
}

void restore(mscb* m) {
    if (!m) {
        err_log("In restore () null pmscb");
        return;
    }
    // Private and traffic messages go back to pending. Any other message keeps no status bit at
    // all.
    set_flags(m, MS_STATUS | MS_CANCELLED, (m->flags & (MS_PRIVATE | MS_TRAFFIC)) ? MS_PENDING : 0);
    update_mscb(m);
}

void count_traffic(int sent) {
    std::tm g = gmt_tm(core.now);
    char name[40];
    // The file name is month-year.word, and tm_year counts from 1900. March 1991 gives "3-91.",
    // followed by the traffic word.
    std::snprintf(name, sizeof name, "%d-%d.%s", g.tm_mon + 1, g.tm_year, words.traffic_word);
    int32_t sent_n = 0, received_n = 0;
    // When there is no file yet, both counts start from 0.
    if (FILE* fp = dos_fopen(name, "rb")) {
        char line[48];
        // Only the first line is read. Fields 1 and 3 are taken as the counts, in the layout the
        // fprintf below writes.
        if (std::fgets(line, sizeof line, fp)) {
            parsed_line p;
            parse_fields(line, p, "/ +?,'\r\n()");
            sent_n = count_field(p, 1);
            received_n = count_field(p, 3);
        }
        std::fclose(fp);
    }
    if (sent)
        ++sent_n;
    else
        ++received_n;
    // The new count replaces the old by write, commit, rename: a crash leaves
    // one of the two, never an empty file.
    char tmp[48];
    std::snprintf(tmp, sizeof tmp, "%s.$$$", name);
    FILE* fp = dos_fopen(tmp, "wb");
    // If the temporary file cannot be created, this increment is lost and the old file stays as it
    // was.
    if (!fp) return;
    std::fprintf(fp, "SENT: %ld  RECEIVED: %ld  %s MESSAGES\r\n", static_cast<long>(sent_n),
                 static_cast<long>(received_n), words.traffic_word);
    file_commit(fp);
    // The error flag is tested after the commit and before the close. On failure the temporary
    // file is removed, so the rename never replaces the old count with a partly written one.
    bool ok = !std::ferror(fp);
    std::fclose(fp);
    if (ok)
        dos_rename(tmp, name);
    else
        dos_remove(tmp);
}
