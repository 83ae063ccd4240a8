// Outgoing traffic set up by the operator: the ARQ call and the station
// identification.
#pragma once

// An ARQ link that the operator's next command to the controller ends: its
// session is closed now, as on a lost link, and the link watch does not take
// the end for a lost link later (its Esc would cut that command on its way
// to the controller).
void leave_link();
// Keyboard mode, the call dialog, then an ARQ call to remote_selcal. A link
// that is still up is ended first, and its session closed as on a lost
// link, so the called station never meets the mailbox's greeting. False
// when the dialog was cancelled and nothing was called.
bool arq_call();
// "\nREMOTE de MYCALL[/MYSUFFIX]\n" through the transmit line editor; the
// identification is no longer due.
void identify();
