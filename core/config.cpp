// Reading the configuration file: text, word and number keys with their
// synonyms, then the values derived from them in a fixed order.
#include "core/build.h"
#include "core/fields.h"
#include "core/settings.h"
#include "core/state.h"
#include "platform/dosfile.h"
#include "platform/process.h"
#include "platform/rawkey.h"
#include "platform/timefmt.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

// The live settings record: settings_reset fills it with defaults, then load_config overwrites it
// from the configuration file and derives the dependent values.
settings_rec settings;
// Words that follow from the personality and the time zone; set_words picks them, and load_config
// replaces them when the message-center personality is chosen.
derived_words words;

namespace {

// A key whose value is the raw text after the first '=', keeping its case and inner blanks.
struct text_key {
    const char* name;
    char* field;
    int size;
    bool trim_end = false; // a name: blanks an editor leaves after it are not part of it
};
// A key whose value is the second field of a blank-or-'=' split: upper-cased and at most 39
// characters.
struct word_key {
    const char* name;
    char* field;
    int size;
};
struct number_key {
    const char* name;
    int16_t* field;
};

// sizeof as an int, the type copy_cut takes for its size.
#define SZ(f) static_cast<int>(sizeof(f))

// Tables in the order the keys are looked up.
const text_key text_keys[] = {
    {"SIGNON", settings.signon, SZ(settings.signon)},
    {"SYSMSG", settings.sysmsg, SZ(settings.sysmsg)},
    {"QTH", settings.qth, SZ(settings.qth)},
    {"AMTDEV", settings.amtdev, SZ(settings.amtdev), true},
    {"NETBIND", settings.netbind, SZ(settings.netbind), true},
};

// Two names that share one field are synonyms, such as STATION for MYCALL. Each line is matched
// against every table, so the last line that sets a field wins.
const word_key word_keys[] = {
    {"MYCALL", settings.mycall, SZ(settings.mycall)},
    {"MYSELCAL", settings.myselcal, SZ(settings.myselcal)},
    {"STATION", settings.mycall, SZ(settings.mycall)},
    {"MYROUTE", settings.myroute, SZ(settings.myroute)},
    {"STASEL", settings.myselcal, SZ(settings.myselcal)},
    {"MYSUFFIX", settings.mysuffix, SZ(settings.mysuffix)},
    {"EXT", settings.mysuffix, SZ(settings.mysuffix)},
    {"CALL", core.remote_call, SZ(core.remote_call)},
    {"SELCAL", core.remote_selcal, SZ(core.remote_selcal)},
    {"ALOG", settings.alog, SZ(settings.alog)},
    {"PRINTER", settings.printer, SZ(settings.printer)},
    {"ADELAY", settings.adelay, SZ(settings.adelay)},
    {"MID", settings.mid, SZ(settings.mid)},
    {"PRIVCALL", settings.privcall, SZ(settings.privcall)},
    {"NETPORT", settings.netport, SZ(settings.netport)},
};

// ERRTHRH and AMT-D both write amt_d.
const number_key number_keys[] = {
    {"AMTPORT", &settings.amtport},
    {"AMTRATE", &settings.amtrate},
    {"TUPDATE", &settings.tupdate},
    {"ALMOFF", &settings.almoff},
    {"ALMON", &settings.almon},
    {"PRTLOG", &settings.prtlog},
    {"LOGFEC", &settings.logfec},
    {"LOGLF", &settings.loglf},
    {"MAXLINES", &settings.maxlines},
    {"MSGFF", &settings.msgff},
    {"AMODE", &settings.amode},
    {"AAB", &settings.aab},
    {"AUTOLOG", &settings.autolog},
    {"NLS", &settings.nls},
    {"OWNHEADER", &settings.ownheader},
    {"AMTORTIMEOUT", &settings.amtortimeout},
    {"SHORTHEADERS", &settings.shortheaders},
    {"STATFORE", &settings.statfore},
    {"STATBACK", &settings.statback},
    {"WDOFORE", &settings.wdofore},
    {"WDOBACK", &settings.wdoback},
    {"POPFORE", &settings.popfore},
    {"POPBACK", &settings.popback},
    {"HEAP", &settings.heap},
    {"LCMD", &settings.lcmd},
    {"PCISCAN", &settings.pciscan},
    {"PCICD", &settings.pcicd},
    {"PCITD", &settings.pcitd},
    {"PCIAD", &settings.pciad},
    {"PCIPD", &settings.pcipd},
    {"PCIDLY", &settings.pcidly},
    {"MARS", &settings.mars},
    {"LOWERCASE", &settings.lowercase},
    {"NORTON", &settings.norton},
    {"EVENTLOG", &settings.eventlog},
    {"PK232REV", &settings.pk232rev},
    {"ERRTHRH", &settings.amt_d},
    {"AMT-D", &settings.amt_d},
    {"AMT-F", &settings.amt_f},
    {"AUTOREGISTER", &settings.autoregister},
};

// Decimal with optional sign; stops at the first non-digit; low 16 bits kept.
int16_t to_number(const char* s) {
    // strtol stops at the first non-digit, so "7x" gives 7 and "abc" gives 0. The mask keeps the
    // low 16 bits: 65537 becomes 1, and -5 keeps its value because its low 16 bits are 0xFFFB.
    long v = std::strtol(s, nullptr, 10);
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<unsigned long>(v) & 0xFFFF));
}

// Each line is tried as a text key, then as a word key and a number key. An unknown key matches
// nothing and is dropped.
void read_line(const char* line) {
    parsed_line p;
    // The first split uses only '=' and line ends, so the key must touch the '='. "QTH =x" gives
    // the key "QTH ", which matches no text key. parse_fields upper-cases, so "signon=" still
    // matches.
    parse_fields(line, p, "=\r\n");
    // An empty line, or one whose part before '=' is a lone ".", ends here. Other lines that start
    // with ". " fall through, but their first blank-split field "." matches no key.
    if (p.count == 0 || std::strcmp(p.field[0], ".") == 0) return;
    for (const auto& k : text_keys) {
        if (std::strcmp(p.field[0], k.name) != 0) continue;
        const char* eq = std::strchr(line, '=');
        char value[128] = "";
        // The value comes from the line itself, not from the upper-cased field, so text keys keep
        // their case.
        if (eq) copy_cut(value, eq + 1, SZ(value));
        size_t len = std::strcspn(value, "\r\n");
        // Only keys marked trim_end drop trailing blanks and tabs; QTH keeps "Main St  " as it was
        // written.
        if (k.trim_end)
            while (len > 0 && (value[len - 1] == ' ' || value[len - 1] == '\t')) --len;
        value[len] = 0;
        copy_cut(k.field, value, k.size);
    }
    // Splitting again with the blank added lets "MYCALL = w1aw" and "STASEL wxyz" both yield the
    // key and value as fields 0 and 1. A 40-character value ends the split, so field 1 stays
    // empty: a word key gets "" and a number key gets 0.
    parse_fields(line, p, " =\r\n");
    for (const auto& k : word_keys)
        if (std::strcmp(p.field[0], k.name) == 0) copy_cut(k.field, p.field[1], k.size);
    for (const auto& k : number_keys)
        if (std::strcmp(p.field[0], k.name) == 0) *k.field = to_number(p.field[1]);
}

// One line of the file: its first 79 characters (the rest of a longer line
// is skipped, so a long comment's tail never reads as a setting), ended by
// LF, CR LF or a bare CR. False at the end of the file.
bool next_line(FILE* fp, char (&line)[80]) {
    // EOF before any character means no line is left. An empty line still returns true with an
    // empty text.
    int c = std::fgetc(fp);
    if (c == EOF) return false;
    size_t n = 0;
    for (; c != EOF && c != '\n' && c != '\r'; c = std::fgetc(fp))
        if (n < sizeof line - 1) line[n++] = static_cast<char>(c);
    // After a CR, an LF is eaten as part of the same line end. Any other character is pushed back,
    // so a bare CR also ends a line, and "\r\r" yields one empty line.
    if (c == '\r') {
        const int next = std::fgetc(fp);
        if (next != '\n' && next != EOF) std::ungetc(next, fp);
    }
    line[n] = 0;
    return true;
}

// Picks the message-center words when mars is set, otherwise the standard ones.
void set_words(bool mars) {
    copy_cut(words.eom_word, mars ? "ZZZZ" : "NNNN", SZ(words.eom_word));
    copy_cut(words.logon_word, mars ? "ZKB" : "LOGON", SZ(words.logon_word));
    copy_cut(words.end_word, mars ? "AR" : "SK", SZ(words.end_word));
    copy_cut(words.traffic_word, mars ? "ATS" : "NTS", SZ(words.traffic_word));
    copy_cut(words.over_word, mars ? "K +?" : "GA+?", SZ(words.over_word));
}

} // namespace

// Both records are value-initialized first, so any field not set below starts at zero or empty.
// The remote call and selcal in core are reset here too, because the config file can set them.
void settings_reset() {
    settings = settings_rec{};
    words = derived_words{};
    copy_cut(settings.signon, "If your need help type 'HELP(CR/LF)'", SZ(settings.signon));
    copy_cut(settings.alog, "LOG", SZ(settings.alog));
    copy_cut(settings.printer, "NONE", SZ(settings.printer));
    // The network program listens on this machine alone until the operator
    // names another address.
    copy_cut(settings.netbind, "127.0.0.1", SZ(settings.netbind));
    copy_cut(settings.netport, "7300", SZ(settings.netport));
    copy_cut(core.remote_call, "****", SZ(core.remote_call));
    core.remote_selcal[0] = 0;
    settings.amtport = 1;
    settings.tupdate = 0;
    settings.almoff = 999;
    settings.almon = 999;
    settings.prtlog = 1;
    settings.logfec = 1;
    settings.loglf = 0;
    settings.maxlines = 60;
    settings.msgff = 0;
    settings.amode = 1;
    settings.autolog = 1;
    settings.nls = 1;
    settings.ownheader = 0;
    settings.shortheaders = 1;
    settings.statfore = 0;
    settings.statback = 7;
    settings.wdofore = 15;
    settings.wdoback = 1;
    settings.popfore = 15;
    settings.popback = 7;
    settings.heap = 0;
    settings.lcmd = 1;
    settings.mars = 0;
    settings.norton = 1;
    settings.eventlog = 0;
    settings.pk232rev = 0;
    settings.autoregister = 1;
    // Before a build is installed (tests), the PK-232 defaults.
    static const build_info fallback = {
        .program = "hfmbx", .version = "2.09", .amtrate = 2400, .amtortimeout = 60};
    // The per-build defaults come from the installed build, or from the fallback when build is
    // null.
    const build_info* b = build ? build : &fallback;
    settings.amtrate = b->amtrate;
    settings.aab = b->aab;
    settings.amtortimeout = b->amtortimeout;
    settings.lowercase = b->lowercase;
    settings.amt_d = b->amt_d;
    settings.amt_f = b->amt_f;
    // Starts with the standard words; load_config switches them only after reading a file that
    // leaves mars at 1.
    set_words(false);
    copy_cut(words.tz_word, "GMT", SZ(words.tz_word));
}

bool load_config() {
    // The time-zone word is set before the file is opened, so it changes even when no file is
    // found.
    copy_cut(words.tz_word, tz_setup().c_str(), SZ(words.tz_word));
    FILE* fp = dos_fopen("ORBE.CNF", "rb");
    if (!fp) {
        // TARN.CNF is tried only when ORBE.CNF is missing. mars is set before the file is read, so
        // a MARS=0 line inside it turns the personality back.
        fp = dos_fopen("TARN.CNF", "rb");
        if (!fp) return false;
        settings.mars = 1;
    }
    char line[80];
    while (next_line(fp, line)) read_line(line);
    std::fclose(fp);

    // The port is written counted from 1 and kept counted from 0: 3 becomes 2. 0 stays 0, and any
    // other value, negatives included, drops by one.
    if (settings.amtport != 0) --settings.amtport;
    if (settings.signon[0]) {
        // Cutting at size-3 leaves room for CR, LF and the 0. An empty signon gets no CR LF.
        settings.signon[sizeof settings.signon - 3] = 0;
        std::strcat(settings.signon, "\r\n");
    }
    settings.sysmsg[76] = 0; // "- %s - " then fits the 82 characters of the framed message
    // The route and MID default to the call before the call is cut, so "KA1BCDE" keeps all seven
    // characters there.
    if (!settings.myroute[0]) copy_cut(settings.myroute, settings.mycall, SZ(settings.myroute));
    // Only exactly 1 selects the message-center words; any other non-zero value keeps the standard
    // ones. A "GMT" zone is then written as "Z".
    if (settings.mars == 1) {
        set_words(true);
        if (std::strcmp(words.tz_word, "GMT") == 0) copy_cut(words.tz_word, "Z", SZ(words.tz_word));
    }
    if (!settings.mid[0]) copy_cut(settings.mid, settings.mycall, SZ(settings.mid));
    settings.mid[7] = 0;
    // Outside the message-center personality, the call is cut to 6 characters, so the branch below
    // can only see 7 characters when mars is set.
    if (settings.mars == 0) settings.mycall[6] = 0;
    if (std::strlen(settings.mycall) > 6) {
        settings.mycall[7] = 0;
        // A 7-character call is cut to 7 and shortened by dropping its first character: "KA1BCDE"
        // gives "A1BCDE". A call of six or fewer is used whole.
        copy_cut(words.short_call, settings.mycall + 1, SZ(words.short_call));
    } else {
        copy_cut(words.short_call, settings.mycall, SZ(words.short_call));
    }
    return true;
}

// With no configuration file, the program prints the message, waits for a key and ends with status
// 0.
void read_config() {
    if (load_config()) return;
    std::fputs("Configuration file not found\nPress any key to continue...\n", stdout);
    wait_raw_key();
    end_process(0);
}
