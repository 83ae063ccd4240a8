// Message lists: the one-line entry of a message, lists written to a file
// for a remote user, and the two queries that go with them.
//
// List line (at most 79 characters and CR LF):
//   "%5ld %c%c %5lu %-7s%-7s%-7s%02d%02d/%02d%02d <subject>"
//   number, type (P B T H), status (N Y * blank K X), size, to, short at,
//   from, month day / hour minute of `filed` (GMT), subject. A pending
//   private or traffic message older than a day shows "+" in place of its
//   status code, older than two days a second "+" after it.
#pragma once
#include "store/mscb.h"

#include <cstdint>
#include <cstdio>

// The heading written before the first line of a list sent to a user.
extern const char* const list_header;

// The list line of m, in a static buffer that the next call overwrites.
const char* list_line(const mscb& m);

// True when privileged, or m is not private, or m is to or from `call`.
bool may_see(const mscb& m, const char* call, bool privileged);

// Pending private and traffic messages for `call`, not counting those with
// MS_KMARK (the login report).
int32_t count_waiting(const char* call);

// Writes the list of the records that find_mscb returns (newest first) to f
// for sending: the heading and a line per record that `call` may see (every
// record when `call` is empty), or "None Found" when nothing matched at all.
// Rewinds f. False when a write failed (a full disk): the list in f is not
// whole and must not be sent.
bool list_to_file(FILE* f, uint16_t options, uint16_t mask, int32_t min_number, const char* text,
                  const char* call, bool privileged);
