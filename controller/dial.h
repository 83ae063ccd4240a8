// Where the operator's call goes on a network link: the call dialog of a
// network build takes "CALL HOST:PORT" (or the call alone, when the
// station's NETPARTNERS knows where the partner listens) and leaves the
// address here for the driver, which dials it when the ARQ call code
// (0x01 and four characters) reaches it.
#pragma once

// Set by a driver whose calls go to a network address instead of a SELCAL.
extern bool ctl_dial_network;
// HOST:PORT typed in the call dialog; empty: the partner's from NETPARTNERS.
extern char ctl_dial_addr[80];
