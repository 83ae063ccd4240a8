// The event log EVENTLOG.VRD (only with EVENTLOG 1): one line per message
// event, "MMDDHHMMZ call event number" in GMT.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

enum event_kind : int16_t { EV_FILED = 0, EV_READ, EV_ACCEPTED, EV_CANCELLED, EV_FORWARDED };

struct eventlog_state {
    FILE* evt_fp = nullptr;
    int16_t told = 0; // the operator has been told that it would not open
};
extern eventlog_state evl;

// With EVENTLOG 1: open EVENTLOG.VRD for appending. When it does not open the
// event log stays off and the operator is told once.
void eventlog_open();
void eventlog_close();
// With EVENTLOG 1 and the log open: append one event line (not flushed; the
// stream is committed by suspend_io and closed at the end of the program).
void log_event(int16_t kind, int32_t number, const char* call);

// The event line for time `t` (GMT): "%02d%02d%02d%02dZ %6s %9s %ld\r\n".
std::string event_line(int64_t t, int16_t kind, int32_t number, const char* call);

// Back to the start-up state (tests); closes an open event log.
void eventlog_reset();
