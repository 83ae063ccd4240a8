// Opening and filing the message being received.
#include "forward/filing.h"

#include "channel/a_send.h"
#include "core/call_address.h"
#include "core/fatal.h"
#include "core/fields.h"
#include "core/refresh.h"
#include "core/settings.h"
#include "core/state.h"
#include "forward/transfer_state.h"
#include "logs/eventlog.h"
#include "platform/dirsync.h"
#include "platform/dosfile.h"
#include "store/intercept.h"
#include "store/msdir.h"
#include "store/msgfile.h"
#include "store/search.h"
#include "store/status.h"

#include <cstdio>
#include <cstring>

namespace {

void set_state(int16_t s) {
    core.session_state = s;
    redraw.status_dirty = 1;
}

// "<number>_<MID>", cut to the field.
void default_bid(char* bid, int32_t number) {
    char text[64];
    std::snprintf(text, sizeof text, "%ld_%s", static_cast<long>(number), settings.mid);
    copy_cut(bid, text, MSCB_BID);
}

uint16_t type_of(const char* word) {
    switch (word[1]) {
    case 'B': return MS_BULLETIN;
    case 'T': return MS_TRAFFIC;
    default: return MS_PRIVATE;
    }
}

// The value after the `nth` keyword `a` or `b` among the fields from 2 on
// (counted from 0), or null when there are fewer.
const char* keyword_value(const char* a, const char* b, int nth) {
    const auto& f = xfr.send_fields;
    for (int i = 2; i < PF_MAX_FIELDS && f[i][0]; ++i)
        if ((std::strcmp(f[i], a) == 0 || (b && std::strcmp(f[i], b) == 0)) && nth-- == 0)
            return i + 1 < PF_MAX_FIELDS ? f[i + 1] : "";
    return nullptr;
}

// A message that is not cancelled carries `bid`.
bool bid_taken(const char* bid) {
    mscb_search s;
    return bid[0] && search_start(s, FM_BID, 0xFFFF, 0, bid, false) != nullptr;
}

// This station's R: line and the line ends after it, to be written after
// the message's first line.
void make_own_rline(int32_t number, const char* ends) {
    const int room = static_cast<int>(sizeof xfr.own_rline - std::strlen(ends));
    format_own_rline(xfr.own_rline, room, number, core.now);
    std::strcat(xfr.own_rline, ends);
    xfr.rline_pending = 1;
}

// Creates the message file as rfile, its number recorded with it for the
// filing; its directory entry is committed with the file at filing.
bool open_rfile(int32_t number) {
    char name[32];
    msg_file_name(name, sizeof name, number);
    xfr.cur_msg = number;
    xfr.rfile = dos_fopen(name, "w");
    xfr.rfile_msg = xfr.rfile ? number : 0;
    return xfr.rfile != nullptr;
}

// One message is received at a time: a second open would leave the first
// behind unfiled and its stream lost.
bool receiving(const char* where) {
    if (!xfr.rfile) return false;
    char what[96];
    std::snprintf(what, sizeof what, "In %s () message %ld is being received", where,
                  static_cast<long>(xfr.rfile_msg));
    err_log(what);
    return true;
}

} // namespace

void start_file_in(const char* from, bool expert) {
    if (receiving("start_file_in")) return;
    xfr.afwd_bid[0] = 0;
    set_state(SS_SBJ);
    // A keyword given twice: the last AT stands, and every BID or MID is
    // checked, the last kept.
    char at[MSCB_AT] = "";
    for (int i = 0; const char* v = keyword_value("AT", nullptr, i); ++i)
        copy_cut(at, v, sizeof at);
    if (char* eq = std::strchr(at, '=')) *eq = '#';
    for (int i = 0; const char* v = keyword_value("BID", "MID", i); ++i) {
        // Cut to the record's field before anything is compared.
        copy_cut(xfr.afwd_bid, v, sizeof xfr.afwd_bid);
        replace_char(xfr.afwd_bid, '-', '_');
        if (bid_taken(xfr.afwd_bid)) {
            a_send(ID_WHEN_DUE, "Bid/Mid Already Used - ");
            a_send(ID_NEVER, words.over_word);
            xfr.afwd_bid[0] = 0;
            set_state(SS_OPN);
            return;
        }
    }
    const int32_t n = get_message_number();
    if (n <= 0) { // the number range is used up: the operator must renumber
        a_send(ID_WHEN_DUE, "Not Allowed ");
        a_send(ID_NEVER, words.over_word);
        set_state(SS_OPN);
        return;
    }
    const uint16_t type = type_of(xfr.send_fields[0]);
    // A private message is addressed as its addressee logs in.
    char to[PF_FIELD_SIZE];
    if (type == MS_PRIVATE)
        address_form(to, xfr.send_fields[1]);
    else
        copy_cut(to, xfr.send_fields[1], sizeof to);
    mscb m;
    init_mscb(m, static_cast<uint16_t>(MS_AMTOR | type), n, to, at, from, "");
    make_own_rline(n, "\n\n");
    default_bid(m.bid, n);
    append_mscb(&m);
    if (!open_rfile(n)) {
        err_log("In start_file_in () unable a_recvfile");
        return;
    }
    redraw.status_dirty = 1;
    if (expert) return;
    char prompt[64];
    if (type == MS_TRAFFIC) {
        std::snprintf(prompt, sizeof prompt, "Msg Nr %ld Send %s Route/Msg+?", static_cast<long>(n),
                      settings.mars ? "ATS" : "NTS");
        set_state(SS_HDR);
    } else {
        std::snprintf(prompt, sizeof prompt, "Msg Nr %ld Send Subj/Msg+?", static_cast<long>(n));
    }
    a_send(ID_NEVER, prompt);
}

void start_afwdfile_in(mscb* m) {
    if (!m) {
        err_log("In start_afwdfile_in () null pmscb");
        return;
    }
    if (receiving("start_afwdfile_in")) return;
    make_own_rline(m->number, "\n");
    if (!m->bid[0]) default_bid(m->bid, m->number);
    append_mscb(m);
    if (!open_rfile(m->number)) {
        err_log("In start_afwdfile_in () unable a_recvfile");
        return;
    }
    set_state(SS_INP);
}

void a_close_rfile() {
    // Filed under the number its file was opened for, whatever was read or
    // sent meanwhile.
    const int32_t n = xfr.rfile_msg;
    mscb_search s;
    mscb* m = search_start(s, FM_MINNUM | FM_CANCELLED, 0xFFFF, n, nullptr, false);
    if (!m || n <= 0 || m->number != n || !xfr.rfile) {
        err_log("In a_close_rfile () null pmscb");
        return;
    }
    // The text reaches the disk first: a partner deletes what we acknowledge.
    FILE* fp = xfr.rfile;
    xfr.rfile = nullptr;
    xfr.rfile_msg = 0;
    bool ok = file_commit(fp);
    const long size = ok && std::fseek(fp, 0, SEEK_END) == 0 ? std::ftell(fp) : -1;
    ok = std::fclose(fp) == 0 && ok && size >= 0;
    char name[32];
    msg_file_name(name, sizeof name, m->number);
    if (!ok || !dos_sync_dir(name)) {
        err_log("In a_close_rfile () write failure");
        return;
    }
    m->size = static_cast<uint32_t>(size);
    if (xfr.afwd_bid[0])
        copy_cut(m->bid, xfr.afwd_bid, MSCB_BID);
    else
        default_bid(m->bid, m->number);
    set_state(SS_OPN);
    pending(m); // writes and commits the record
    set_bbs_fld(m);
    apply_intercept(m);
    update_mscb(m);
    char ack[40];
    std::snprintf(ack, sizeof ack, "Nr %ld Filed ", static_cast<long>(m->number));
    a_send(ID_WHEN_DUE, ack);
    a_send(ID_NEVER, words.over_word);
    log_event(EV_FILED, m->number, core.remote_call);
}
