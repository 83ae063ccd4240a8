// The daily run: scrub the directory (store/scrub.h), renew the logs, run
// UPDATE.BAT and replace the program by a fresh copy of itself.
#pragma once

// Renews the traffic log (the day before goes to log.old) and, on the first
// day of a month (GMT), the event log (the month before to EVENTLOG.OLD).
// A log that cannot be moved aside is reopened for appending, never emptied.
void new_log();

// The whole daily run; the caller has had suspend_io agree. Returns only
// when the new copy of the program could not be started: the station then
// goes on with every file reopened.
void update_restart();
