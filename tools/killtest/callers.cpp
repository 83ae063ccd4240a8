// A remote caller's steps (see callers.h).
#include "callers.h"

#include <algorithm>

const std::vector<std::string> link_ended = {"link ended by the mailbox", "AMTOR standby (AM)",
                                             "the other station ended the link",
                                             "the remote station ended the link"};

namespace {
const char* const turn = "turn: remote sends";
} // namespace

bool call_in(run& r, station& s, const std::string& call, const std::string& selcal,
             bool& registered) {
    registered = false;
    // A link's end is seen at the mailbox's next poll of the controller (once
    // a second): the next caller links after that, as on a real channel,
    // where phasing alone takes longer.
    r.pause(std::max(25, 2500 / r.clock.rate));
    int got = -1;
    // A call that the mailbox's set-up cut short is made again.
    for (int tries = 0; got < 0 && tries < 2; ++tries) {
        r.emu(s, "/link " + call + " " + selcal);
        got = r.await_any(s, {call + " de " + s.call, "Please Login", "AMTOR standby (AM)"});
        if (got == 2) got = -1;
    }
    if (got < 0 || !r.await(s, turn)) return false;
    if (got == 0) return true;
    r.emu(s, "LOGIN " + call + "+?");
    if (!r.await(s, "Yes/No") || !r.await(s, turn)) return false;
    r.emu(s, "YES+?");
    if (!r.await(s, call + " de " + s.call)) return false;
    registered = true;
    return r.await(s, turn);
}

bool send_message(run& r, station& s, const std::string& command, const std::string& token,
                  const std::vector<std::string>& lines) {
    if (!say(r, s, command)) return false;
    r.emu(s, "YES+?");
    if (!r.await(s, "Send") || !r.await(s, turn)) return false;
    r.emu(s, token);
    for (const std::string& l : lines) r.emu(s, l);
    s.air.token = token;
    r.emu(s, "NNNN+?");
    // The acknowledgement is read (and given the token) once a line of the
    // emulator's follows it: the turn.
    const bool filed = r.await(s, "Filed") && r.await(s, turn);
    s.air.token.clear();
    return filed;
}

bool say(run& r, station& s, const std::string& line) {
    r.emu(s, line + "+?");
    return r.await(s, turn);
}

bool log_out(run& r, station& s) {
    r.emu(s, "LOGOUT+?");
    return r.await_any(s, link_ended) >= 0;
}

void hang_up(run& r, station& s) {
    r.emu(s, "/end");
    r.await_any(s, link_ended, 2);
}
