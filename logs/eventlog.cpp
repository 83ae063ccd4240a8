// The event log of filed, read, accepted, cancelled and forwarded messages.
#include "logs/eventlog.h"

#include "core/fatal.h"
#include "core/settings.h"
#include "core/state.h"
#include "platform/dosfile.h"
#include "platform/process.h"
#include "platform/timefmt.h"

eventlog_state evl;

namespace {
constexpr const char* event_words[] = {"FILED    ", "READ     ", "ACCEPTED ", "CANCELLED",
                                       "FORWARDED"};
}

std::string event_line(int64_t t, int16_t kind, int32_t number, const char* call) {
    std::tm g = gmt_tm(t);
    // A kind outside EV_FILED..EV_FORWARDED prints a blank, space-padded event word instead of
    // reading past the table.
    const char* word = kind >= 0 && kind <= EV_FORWARDED ? event_words[kind] : "";
    char line[160];
    // For t=1000000000, which is 09-09 01:46 GMT, EV_FILED 1234 by W1XYZ gives "09090146Z  W1XYZ
    // FILED     1234\r\n"; %6s pads short calls, while longer ones widen the line.
    std::snprintf(line, sizeof line, "%02d%02d%02d%02dZ %6s %9s %ld\r\n", g.tm_mon + 1, g.tm_mday,
                  g.tm_hour, g.tm_min, call ? call : "", word, static_cast<long>(number));
    return line;
}

void eventlog_open() {
    // An open log is not opened a second time.
    if (settings.eventlog == 0 || evl.evt_fp) return;
    evl.evt_fp = dos_fopen("EVENTLOG.VRD", "a+b");
    // Closing at program end is registered only when the file opened.
    if (evl.evt_fp) at_program_end(eventlog_close);
    if (!evl.evt_fp && !evl.told) {
        evl.told = 1;
        notice("EVENTLOG.VRD Not Opened");
    }
}

void eventlog_close() {
    if (evl.evt_fp) std::fclose(evl.evt_fp);
    evl.evt_fp = nullptr;
}

void log_event(int16_t kind, int32_t number, const char* call) {
    if (settings.eventlog == 0 || !evl.evt_fp) return;
    std::string line = event_line(core.now, kind, number, call);
    std::fwrite(line.data(), 1, line.size(), evl.evt_fp);
}

void eventlog_reset() {
    eventlog_close();
    // Clearing told lets the next failed open notify the operator again.
    evl = eventlog_state{};
}
