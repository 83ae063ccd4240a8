// The display and edit form of a message record.
#include "manager/edit_form.h"

#include "console/layout.h"
#include "console/window.h"
#include "core/fatal.h"
#include "core/fields.h"
#include "core/settings.h"
#include "platform/keyboard.h"
#include "platform/timefmt.h"
#include "store/msdir.h"
#include "store/search.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The longest command the form's line accepts; the buffer in edit_mscb is one longer, for the
// terminating zero.
constexpr int command_max = 39;

void out(const char* text) {
    wputs(wcurrent(), text);
}

// Formats one string into a 160-byte buffer; snprintf cuts longer output instead of overrunning
// it.
void outf(const char* fmt, const char* value) {
    char buf[160];
    std::snprintf(buf, sizeof buf, fmt, value);
    out(buf);
}

// The 24-character date text with its line end, as the form shows dates.
std::string date_line(int64_t t) {
    return date_text24(t) + "\n";
}

// Writes the facts the form cannot change, once when it opens. An orig_number or orig_time of 0,
// or a fwd_time not above 0, shows a "Not Available" text instead of a value. Each date line ends
// in "\n" and the format adds "\r", so the next label starts at the left edge.
void show_fixed(const mscb& m) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "\r\n    Msg Number: %ld/%s", static_cast<long>(m.number),
                  m.number_text);
    out(buf);
    if (m.orig_number == 0)
        out("\r\nOrg Msg Number: Not Available");
    else {
        std::snprintf(buf, sizeof buf, "\r\nOrg Msg Number: %ld", static_cast<long>(m.orig_number));
        out(buf);
    }
    std::snprintf(buf, sizeof buf, "\r\n          Size: %lu Characters",
                  static_cast<unsigned long>(m.size));
    out(buf);
    if (m.orig_time != 0)
        outf("\r\n Time of Orgin: %s\r", date_line(m.orig_time).c_str());
    else
        out("\r\n Time of Orgin: Not Available\r\n");
    outf("       Arrived: %s\r", date_line(m.filed).c_str());
    outf("     Forwarded: %s",
         m.fwd_time > 0 ? date_line(m.fwd_time).c_str() : "No Forwarding Time\r\n");
}

// Status and cancelled bits are tested together, so only a single bit gets a word; a record with
// two of them set, such as REJECTED with CANCELLED, gets an empty word.
const char* status_word(uint16_t flags) {
    switch (flags & (MS_STATUS | MS_CANCELLED)) {
    case MS_PENDING: return "PENDING";
    case MS_FORWARDED: return "FORWARDED";
    case MS_STATIC: return "STATIC";
    case MS_REJECTED: return "REJECTED";
    case MS_CANCELLED: return "CANCELLED";
    default: return "";
    }
}

// Redrawn after every command from the same place, so a shorter new value would leave the tail of
// the old one; each wclreol clears that tail.
void show_editable(const mscb& m) {
    wgoto(5, 8);
    std::string line = "   Channel: ";
    if (m.flags & MS_AMTOR) line += "AMTOR";
    if (m.flags & MS_PACKET) line += "PACKET";
    if (m.flags & MS_SYSOP) line += "SYSOP";
    out(line.c_str());
    wclreol();
    line = "\r\n          Type: ";
    if (m.flags & MS_PRIVATE) line += "PRIVATE ";
    if (m.flags & MS_BULLETIN) line += "BULLETIN ";
    if (m.flags & MS_TRAFFIC) line += std::string(words.traffic_word) + " ";
    if (m.flags & MS_HELP) line += "HELP";
    out(line.c_str());
    wclreol();
    outf("\r\n        Status: %s", status_word(m.flags));
    wclreol();
    outf("\r\n            To: %s", m.to);
    wclreol();
    outf("\r\n            At: %s", m.at);
    wclreol();
    outf("\r\n          From: %s", m.from);
    wclreol();
    outf("\r\n      Orig BBS: %s", m.orig_bbs);
    wclreol();
    outf("\r\n       Bid/Mid: %s", m.bid);
    wclreol();
    out("\r\n\n  Enter Edit Command: ");
    wclreol();
    out("\r\n\n  Use: AMTOR PACKET SYSOP PRIVATE BULLETIN");
    wclreol();
    outf("\r\n  %s HELP CANCELLED PENDING FORWARDED STATIC", words.traffic_word);
    wclreol();
    out("\r\n  BID...  TO...  AT...  FROM...  BBS...");
    wclreol();
}

// A command first clears its whole group of bits, then sets its own, so one command replaces the
// record's channel, type or status.
struct flag_command {
    const char* word; // null: the traffic word of the personality
    uint16_t clear, set;
};

// Status commands clear the cancelled bit as well, so CANCELLED followed by STATIC leaves only
// STATIC.
constexpr uint16_t MS_STATUS_ALL = MS_STATUS | MS_CANCELLED;

const flag_command flag_commands[] = {
    {"AMTOR", MS_CHANNELS, MS_AMTOR},
    {"PACKET", MS_CHANNELS, MS_PACKET},
    {"SYSOP", MS_CHANNELS, MS_SYSOP},
    {"PRIVATE", MS_TYPES, MS_PRIVATE},
    {"BULLETIN", MS_TYPES, MS_BULLETIN},
    {nullptr, MS_TYPES, MS_TRAFFIC},
    {"HELP", MS_TYPES, MS_HELP},
    {"PENDING", MS_STATUS_ALL, MS_PENDING},
    {"FORWARDED", MS_STATUS_ALL, MS_FORWARDED},
    {"STATIC", MS_STATUS_ALL, MS_STATIC},
    {"CANCELLED", MS_STATUS_ALL, MS_CANCELLED},
};

// The field accessor returns the record's writable buffer, and width is the limit handed to
// copy_cut.
struct text_command {
    const char* word;
    char* (*field)(mscb&);
    int width;
};

char* bid_of(mscb& m) {
    return m.bid;
}
char* to_of(mscb& m) {
    return m.to;
}
char* at_of(mscb& m) {
    return m.at;
}
char* from_of(mscb& m) {
    return m.from;
}
char* bbs_of(mscb& m) {
    return m.orig_bbs;
}

const text_command text_commands[] = {
    {"MID", bid_of, MSCB_BID},   {"BID", bid_of, MSCB_BID},    {"TO", to_of, MSCB_CALL},
    {"AT", at_of, MSCB_AT},      {"FROM", from_of, MSCB_CALL}, {"BBS", bbs_of, MSCB_CALL},
    {"ORIG", bbs_of, MSCB_CALL},
};

// The first matching word wins, flag commands before text commands. A word matching no row is
// ignored and the form is redrawn unchanged.
void apply(mscb& m, const parsed_line& p) {
    const char* cmd = p.field[0];
    for (const auto& c : flag_commands)
        if (std::strcmp(cmd, c.word ? c.word : words.traffic_word) == 0) {
            // Example: AMTOR|PRIVATE|PENDING|KMARK with BULLETIN clears the type group, dropping
            // PRIVATE, and gives AMTOR|BULLETIN|PENDING|KMARK; bits outside the group stay.
            m.flags = static_cast<uint16_t>((m.flags & ~c.clear) | c.set);
            return;
        }
    for (const auto& c : text_commands)
        if (std::strcmp(cmd, c.word) == 0) {
            // Longer text is cut to the width: "n1xyzabc" for TO is stored as N1XYZA in the tests.
            copy_cut(c.field(m), p.field[1], c.width);
            return;
        }
}

} // namespace

// The search begins at `number`, so it may return a later record; the number check turns that case
// into "Not Found".
void edit_mscb(int32_t number) {
    // A search of its own holds the record while the form is open; a
    // session's walk stays where it is.
    mscb_search s;
    mscb* m = search_start(s, FM_MINNUM | FM_CANCELLED, 0xFFFF, number, "", false);
    if (!m || m->number != number) {
        char buf[80];
        std::snprintf(buf, sizeof buf, "*** Message Number %ld Not Found\r\n",
                      static_cast<long>(number));
        out(buf);
        wclreol();
        return;
    }
    while (kbd_hit()) kbd_read();
    wpopup(14, 1, 66, 24);
    show_fixed(*m);
    for (;;) {
        show_editable(*m);
        wgoto(24, 17);
        wclreol();
        char line[command_max + 1] = "";
        int16_t n = wedit(line, command_max);
        parsed_line p;
        if (n > 0) parse_fields(line, p, " ");
        if (n <= 0 || p.count == 0) break; // an empty line (or Esc) closes the form
        apply(*m, p);
    }
    wclose();
    // Always written on the way out, also after Esc or with nothing changed.
    update_mscb(m);
}
