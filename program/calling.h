// Outgoing traffic set up by the operator: the ARQ call and the station
// identification.
#pragma once

// Keyboard mode, the call dialog, then an ARQ call to remote_selcal. A link
// that is still up is ended first, and its session closed as on a lost
// link, so the called station never meets the mailbox's greeting.
void arq_call();
// "\nREMOTE de MYCALL[/MYSUFFIX]\n" through the transmit line editor; the
// identification is no longer due.
void identify();
