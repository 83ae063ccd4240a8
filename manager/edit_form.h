// The operator's display and edit form of one message record (message
// manager command E): a pop-up with the fixed facts of the message and the
// editable fields, and a command line that changes the record:
//
//   AMTOR PACKET SYSOP                        the channel
//   PRIVATE BULLETIN NTS (ATS) HELP           the type
//   PENDING FORWARDED STATIC CANCELLED        the status
//   BID/MID TO AT FROM BBS/ORIG <text>        a text field (cut to its width)
//
// An empty line closes the form and writes the record. The form changes only
// the record: never the message file, the counters or the times.
#pragma once
#include <cstdint>

void edit_mscb(int32_t number);
