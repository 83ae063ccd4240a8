// Message text files MESSAGES/<number> (DOS text: CR LF on disk, `size` is
// the length in bytes): subject line, R: lines, body. This station's own R:
// line, the subject for lists, and the origin fields taken from the oldest
// R: line.
//
//   line 1      subject (for traffic messages the route line)
//   R: lines    this station's own first, then those of earlier mailboxes,
//               the originating mailbox's last
//   empty line
//   body
#pragma once
#include "store/mscb.h"

#include <cstdint>

// "MESSAGES\<n>" into `out` (at least 24 bytes).
void msg_file_name(char* out, int size, int32_t number);

// This station's R: line for message `number` at time `t` (GMT), without a
// line end: "R:YYMMDD/HHMMz @:<myroute> <qth> #:<number>".
void format_own_rline(char* out, int size, int32_t number, int64_t t);

// The subject shown in lists: the first non-empty line of the message file
// (at most 59 characters), "<File Not Found>" when there is no file. In a
// static buffer that the next call overwrites.
const char* msg_subject(int32_t number);

// orig_bbs, orig_number and orig_time of m from the last R: line of the run
// that follows the subject (the originating mailbox's). The record is not
// written. A missing file or a line without R:, @: and #: changes nothing.
void set_bbs_fld(mscb* m);

// The time of an R: date "YYMMDD/HHMM" (GMT); 0 when a field is out of range.
int64_t parse_r_time(const char* s);
