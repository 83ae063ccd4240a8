// Incoming messages: opening the message a caller sends or a forwarding
// partner delivers (its number, its record appended still cancelled, its
// file, this station's R: line), and filing it once the text has ended.
//
// What a filing promises: "Nr %ld Filed " goes out only after the message
// file and its directory entry are on disk and its record is complete and
// committed; any write that fails ends in err_log, never in the
// acknowledgement. A number once issued is never issued again (the
// directory header is committed before the number is used).
#pragma once
#include "store/mscb.h"

#include <cstdint>

// Opens a message from xfr.send_fields (SP, SB or ST, the addressee, then AT
// and BID/MID pairs) sent by `from`. A BID that a message not cancelled
// carries is refused with "Bid/Mid Already Used - " and nothing is written.
// Otherwise prompts for the subject (the route of a traffic message) in
// state SBJ (HDR) unless `expert`.
void start_file_in(const char* from, bool expert);
// Opens a message announced by a forwarding partner: `m` is complete but
// for dir_pos and bid (the partner's BID waits in xfr.afwd_bid). State INP.
void start_afwdfile_in(mscb* m);
// Files the message being received: file synced and closed, record
// completed (size, BID, status, origin fields, intercept) and committed,
// then "Nr %ld Filed " and the turn, then the FILED event.
void a_close_rfile();
