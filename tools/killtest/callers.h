// A remote caller's steps, played through the station's emulator: the call
// and the login, a message sent, a command, the end of the session. Each
// returns false when the mailbox's answer did not come in time.
#pragma once
#include "station_run.h"

#include <string>
#include <vector>

// Any of the texts the emulator logs when a link ends.
extern const std::vector<std::string> link_ended;

// Calls the mailbox as `call` and logs in: by the answerback when the call is
// registered, else with LOGIN and YES (`registered` set once the mailbox
// greeted the new user). Ends with the caller holding the turn.
bool call_in(run& r, station& s, const std::string& call, const std::string& selcal,
             bool& registered);
// Sends a message: `command` (SP ..., SB ...), YES, the subject `token`, the
// lines, NNNN; true once "Filed" came (the station's air log records it).
bool send_message(run& r, station& s, const std::string& command, const std::string& token,
                  const std::vector<std::string>& lines);
// Sends `line` with "+?" and waits for the mailbox to hand the turn back.
bool say(run& r, station& s, const std::string& line);
// LOGOUT, and the link's end.
bool log_out(run& r, station& s);
// Ends whatever link the emulator has (the remote station hangs up) and
// waits briefly for the mailbox to see it.
void hang_up(run& r, station& s);
