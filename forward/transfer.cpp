// Sending stored messages and text files to the remote station.
#include "forward/transfer.h"

#include "channel/a_send.h"
#include "channel/kbd_line.h"
#include "core/fields.h"
#include "core/link.h"
#include "core/refresh.h"
#include "core/settings.h"
#include "core/state.h"
#include "core/timers.h"
#include "forward/afwd.h"
#include "forward/transfer_state.h"
#include "logs/eventlog.h"
#include "platform/dosfile.h"
#include "platform/timefmt.h"
#include "store/msgfile.h"
#include "store/search.h"
#include "store/status.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int piece_max = 127; // characters read at once from a line

void set_state(int16_t s) {
    core.session_state = s;
    redraw.status_dirty = 1;
}

// Only printable characters, TAB and the line end go out: a byte that the
// controller takes as an in-band command never leaves a file.
void send_text(const char* text) {
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
        if ((*p >= 0x20 && *p < 0x7F) || *p == '\t' || *p == '\n') kbd_putc(*p, 0);
}

bool ends_line(const char* piece) {
    size_t n = std::strlen(piece);
    return n > 0 && piece[n - 1] == '\n';
}

// What the header filter did with the first piece of the current line; its
// later pieces follow it.
enum piece_fate : int16_t { PIECE_SENT, PIECE_DROPPED, PIECE_HELD };

void hold(const char* piece, bool first) {
    if (first) xfr.held_rline[0] = 0;
    size_t have = std::strlen(xfr.held_rline);
    copy_cut(xfr.held_rline + have, piece, static_cast<int>(sizeof xfr.held_rline - have));
}

// The R:-line filter on the first piece of a line.
piece_fate header_filter(const char* piece) {
    const bool rline = std::strncmp(piece, "R:", 2) == 0;
    if (xfr.hdr_phase == 0) return PIECE_SENT;
    if (!xfr.full_header) {
        if (rline) {
            ++xfr.hdr_phase;
            return PIECE_DROPPED;
        }
        if (xfr.hdr_phase > 1) xfr.hdr_phase = 0;
        return PIECE_SENT;
    }
    if (!settings.shortheaders) return PIECE_SENT;
    if (rline) {
        if (xfr.hdr_phase++ > 1) {
            hold(piece, true);
            return PIECE_HELD;
        }
        return PIECE_SENT;
    }
    if (xfr.hdr_phase > 1) {
        if (xfr.hdr_phase > 2) send_text(xfr.held_rline);
        xfr.hdr_phase = 0;
    }
    return PIECE_SENT;
}

// The end of the message: the end word, the delivery mark, the prompt.
void finish_message() {
    xfr.hdr_phase = 1;
    std::fclose(xfr.xmit_fp);
    xfr.xmit_fp = nullptr;
    xfr.mid_line = 0;
    mscb* m = xfr.cur_msg ? exact_msg(xfr.cur_msg) : nullptr;
    if (m && !core.fwd_active && (m->flags & MS_TRAFFIC) && (m->flags & MS_PENDING) &&
        std::strcmp(m->from, xfr.reader) != 0) {
        ask_accept();
        return;
    }
    if (core.mbo_on || core.fwd_active) {
        send_text(words.eom_word);
        send_text("\n");
    }
    if (core.session_state == SS_OUT || core.session_state == SS_TSF) {
        // One READ event per delivery: R has logged it when it marked.
        if (m) {
            const bool first = !(m->flags & MS_FORWARDED);
            forwarded(m);
            if (first) log_event(EV_READ, m->number, core.remote_call);
        }
        if (core.session_state == SS_OUT) set_state(SS_OPN);
        redraw.status_dirty = 1;
    }
    if (core.mbo_on) {
        if (core.session_state == SS_SBY)
            a_send(ID_NEVER, ".Please Login+?");
        else if (core.session_state != SS_TSF)
            a_send(ID_WHEN_DUE, words.over_word);
    }
}

// A file that stops reading (a failing disk): what was sent stays, without
// the end word; the session goes back to command level with the error line,
// and a forwarding partner is stopped with CNCN so that it files nothing.
void read_failed(FILE*& fp) {
    core.pass_busy = 1;
    std::fclose(fp);
    fp = nullptr;
    xfr.hdr_phase = 1;
    xfr.mid_line = 0;
    if (core.fwd_active) {
        afwd_abort();
        return;
    }
    if (core.session_state == SS_OUT || core.session_state == SS_TSF) set_state(SS_OPN);
    if (lnk.link_mode != LM_ARQ) return;
    a_send(ID_WHEN_DUE, "\nDisk Error - ");
    a_send(ID_NEVER, words.over_word);
}

} // namespace

mscb* exact_msg(int32_t n) {
    static mscb_search s;
    if (n <= 0) return nullptr;
    mscb* m = search_start(s, FM_MINNUM, 0xFFFF, n, nullptr, false);
    return m && m->number == n ? m : nullptr;
}

bool guard_line(char* line) {
    if (char* over = std::strstr(line, "+?")) {
        over[0] = 'Z';
        over[1] = 'B';
    }
    parsed_line pl;
    parse_fields(line, pl, "/ +?,'\r\n()");
    if (pl.count != 1) return false;
    const char* f = pl.field[0];
    if (!std::strcmp(f, "CNCN") || !std::strcmp(f, "NCNC") || !std::strcmp(f, "ZZZZ")) return true;
    if (!settings.mars && !std::strcmp(f, "NNNN")) return true;
    return !std::strcmp(f, "EX") && std::strstr(line, "/EX");
}

const char* msg_header(const mscb& m) {
    static char text[96];
    char type[16] = "";
    if (m.flags & MS_PRIVATE) std::strcpy(type, "From ");
    if (m.flags & MS_BULLETIN) std::strcpy(type, "Bulletin ");
    if (m.flags & MS_TRAFFIC) std::snprintf(type, sizeof type, "%s ", words.traffic_word);
    if (m.flags & MS_HELP) std::strcpy(type, "Help ");
    std::tm g = gmt_tm(m.filed);
    std::snprintf(text, sizeof text, "\r\nZCZC Nr %ld %s%s %02d%02d/%02d%02dZ\r\n",
                  static_cast<long>(m.number), type, m.from, g.tm_mon + 1, g.tm_mday, g.tm_hour,
                  g.tm_min);
    return text;
}

void ask_accept() {
    send_text(words.eom_word);
    a_send(ID_NEVER, "\n\nAccept (Yes, No, Cancel)+?");
    set_state(SS_CFM);
}

void msg_pump() {
    if (!xfr.xmit_fp) return;
    if (std::feof(xfr.xmit_fp)) {
        // The closing lines follow the text only once it has gone out.
        if (lnk.link_status != LS_IDL) return;
        core.pass_busy = 1;
        finish_message();
        return;
    }
    char line[piece_max + 1];
    if (!std::fgets(line, sizeof line, xfr.xmit_fp)) {
        if (std::ferror(xfr.xmit_fp)) read_failed(xfr.xmit_fp);
        return;
    }
    core.pass_busy = 1;
    const bool first = !xfr.mid_line;
    xfr.mid_line = !ends_line(line);
    if ((core.mbo_on || core.fwd_active) && guard_line(line)) {
        if (first) xfr.line_fate = PIECE_DROPPED;
        return;
    }
    if (first)
        xfr.line_fate = header_filter(line);
    else if (xfr.line_fate == PIECE_HELD)
        hold(line, false);
    if (xfr.line_fate == PIECE_SENT) send_text(line);
}

void file_pump() {
    if (!xfr.send_fp) return;
    tmr.prompt_time = core.now;
    if (std::feof(xfr.send_fp)) {
        if (lnk.link_status != LS_IDL) return;
        core.pass_busy = 1;
        std::fclose(xfr.send_fp);
        xfr.send_fp = nullptr;
        dos_remove("AMSCBS.VRM");
        if (xfr.send_fp_is_operator) {
            xfr.send_fp_is_operator = 0;
            return;
        }
        if (lnk.link_mode != LM_ARQ) return;
        if (core.mbo_on && core.session_state == SS_SBY)
            a_send(ID_NEVER, "...Please Login+?");
        else
            a_send(ID_WHEN_DUE, words.over_word);
        return;
    }
    char line[piece_max + 1];
    if (!std::fgets(line, sizeof line, xfr.send_fp)) {
        if (!std::ferror(xfr.send_fp)) return;
        if (xfr.send_fp_is_operator) { // the operator's file just stops
            core.pass_busy = 1;
            std::fclose(xfr.send_fp);
            xfr.send_fp = nullptr;
            xfr.send_fp_is_operator = 0;
            return;
        }
        read_failed(xfr.send_fp);
        dos_remove("AMSCBS.VRM");
        return;
    }
    core.pass_busy = 1;
    if ((core.mbo_on || core.fwd_active) && guard_line(line)) return;
    send_text(line);
}

void a_transfer(const int32_t* list) {
    core.pass_busy = 1;
    if (core.session_state == SS_OPN && list) {
        int i = 0;
        for (; i < XFER_MAX && list[i]; ++i) xfr.xfer_list[i] = list[i];
        xfr.xfer_list[i] = 0;
        xfr.xfer_index = 0;
        set_state(SS_TSF);
    } else {
        ++xfr.xfer_index;
    }
    for (; xfr.xfer_index <= XFER_MAX && xfr.xfer_list[xfr.xfer_index]; ++xfr.xfer_index) {
        const int32_t n = xfr.xfer_list[xfr.xfer_index];
        mscb* m = exact_msg(n);
        if (!m) continue; // cancelled meanwhile
        char name[32];
        msg_file_name(name, sizeof name, n);
        FILE* fp = dos_fopen(name, "r");
        if (!fp) continue; // a missing file is passed over, not a restart
        if (tmr.ident_due) a_send(ID_ALWAYS, " \n");
        xfr.cur_msg = n;
        send_text(msg_header(*m));
        xfr.xmit_fp = fp;
        xfr.hdr_phase = 1;
        xfr.mid_line = 0;
        return;
    }
    xfr.xfer_index = XFER_MAX;
    xfr.xfer_list[XFER_MAX] = 0;
    set_state(SS_OPN);
    a_send(ID_WHEN_DUE, words.over_word);
}
