// The nightly scrub of the message directory: a new MSDIR.VRD without the
// messages that have served their time, whose text files move to ARCHIVE
// with a closing note; and the start-up repair of a directory that a scrub
// left half replaced.
//
// The order of writes keeps a directory holding every kept message on disk
// at every moment, whatever is killed or loses power when:
//
//   1. TEMPMSCF.VRD written (header first, then every kept record), synced,
//      its folder entry synced;
//   2. MSDIR.OLD made a second name of MSDIR.VRD, its folder synced (where
//      the file system has no hard links, a copy written as MSDIR.CPY,
//      synced and renamed: a second name of the live directory is never
//      opened for writing);
//   3. TEMPMSCF.VRD renamed over MSDIR.VRD (atomic), the folder synced;
//   4. only then the dropped texts move to ARCHIVE.
//
// A failure in 1-3 before the rename is made (a write, a sync, the link or
// the copy, the rename itself) leaves MSDIR.VRD as it was, says so in
// ERRLOG and restarts the program (err_log). A rename that was made but
// whose folder sync failed is acted on as made: the new directory is
// opened, the dropped texts are archived, and then ERRLOG says so. A kill
// after 3 but before 4 leaves some dropped texts in MESSAGES without a
// record; they are never listed and their numbers are never issued again.
// A dropped record whose text is already in ARCHIVE (a power cut undid the
// rename but kept the move) leaves the archived text alone.
#pragma once
#include "store/mscb.h"

#include <cstdint>
#include <string>

// Whether the scrub at time `now` drops the record: cancelled; forwarded
// more than a day after filing; pending, or a bulletin that came by packet,
// more than 21 days after filing.
bool scrub_drops(const mscb& m, int64_t now);

// The note appended to an archived text at time `t` (GMT):
// "\n[Archived:YYMMDD/HHMMZ Msg To:call@at]\n" ("@at" only when at is set).
std::string archive_note(const mscb& m, int64_t t);
// Appends the note for `m` at core.now to the text file `path` (DOS name);
// a file that cannot be opened is left alone.
void archive_tag(const char* path, const mscb& m);

// What the last scrub did (for the caller's report and for tests).
struct scrub_result {
    int32_t kept = 0, dropped = 0;
};

// Rewrites the open directory without the dropped records and archives
// their texts; the directory is open again afterwards. Fatal error when
// TEMPMSCF.VRD cannot be created or the new MSDIR.VRD cannot be opened.
scrub_result scrubup_mscf();

// At start-up, before open_mcf: when MSDIR.VRD is missing but a scrub left
// TEMPMSCF.VRD or MSDIR.OLD, the directory is made again from it (the
// finished new one first) with the higher of their last numbers, so that no
// number is issued twice. True when it recovered one. A recovery that fails
// goes to err_log, before open_mcf could put an empty directory in its place.
bool recover_mcf();
