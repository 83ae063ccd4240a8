// The message directory MESSAGES/MSDIR.VRD: opening it, issuing message
// numbers through its header (record 0), filling new records, writing and
// appending records. Every change is committed to disk before the call
// returns.
//
// Numbers are never issued twice, even when the program is killed at any
// moment: get_message_number commits the raised header before it returns the
// number (so no file or record can carry a number the header does not
// cover), open_mcf raises a header that is behind the records it finds, and
// a number whose message file (or archived file) already exists is passed
// over.
#pragma once
#include "store/mscb.h"

#include <cstdint>

// Opens the directory, creating it with its header when it does not exist
// (fatal error when that fails). Repairs a truncated header, raises a header
// behind its records (a header write that fails goes to err_log), shows the
// next number. Returns the last number issued.
// Called again after the nightly scrub has replaced the file.
//
// `known`: what the writer of a whole new directory knows of it (the
// scrub): whether its numbers are in order and the last record's number,
// taken instead of a pass over every record; its header must already cover
// every record.
struct dir_order {
    bool sorted;
    int32_t last; // number of the last record; 0 when there is none
};
int32_t open_mcf(const dir_order* known = nullptr);
// Commits and closes the directory (before it is replaced).
void close_mcf();
// Commits the directory (before the machine is handed to another program).
void commit_mcf();

// Issues the next message number (committed in the header before it returns).
// 0 when the range is used up (the last number issued is INT32_MAX, or every
// number above the header has a message file): nothing is written, the
// status area shows "none", and the caller refuses the message.
int32_t get_message_number();
// The last number issued, from the header.
int32_t last_message_number();
// Makes n the next number issued, when it is above the last one and at most
// 1000000 (message manager). A header write that fails goes to err_log.
void set_next_number(int32_t n);

// A record for a new message: MS_CANCELLED added to `flags`, `filed` = now,
// texts copied (cut to their widths), number_text the number in decimal,
// everything else 0. Not written: the caller appends it with append_mscb.
void init_mscb(mscb& m, uint16_t flags, int32_t number, const char* to, const char* at,
               const char* from, const char* bid);

// Writes m back to its dir_pos and commits ("In update_mscb () null pmscb"
// to the error log for a null m; "... null fseek failure" for a position that
// is not a record of the file, or a failed write).
void update_mscb(mscb* m);
// Appends m as a new record at the end of the directory (always on a 128-byte
// boundary, over the torn rest of an interrupted append), sets its dir_pos
// and commits.
void append_mscb(mscb* m);
