// Sending stored messages and text files to the remote station: a list of
// messages one after another, and the pumps that send one line a pass while
// this station sends and the controller is ready.
//
// A message read by a caller goes out as
//   "\r\nZCZC Nr <n> <type word><from> MMDD/HHMMZ\r\n"   msg_header
//   subject, [R: lines as the header filter lets them through], body
//   eom_word                                            (mailbox or forwarding)
//   over_word, or for traffic read by another than its sender the
//   accept question "\n\nAccept (Yes, No, Cancel)+?"
//
// Header filter: read with R (full_header 0) the run of R: lines after the
// subject is left out; read with RH or forwarded, SHORTHEADERS 1 sends the
// first R: line (this station's) and the last (the originating mailbox's)
// only, SHORTHEADERS 0 sends them all.
#pragma once
#include "store/mscb.h"

#include <cstdint>

// Starts sending `list` (message numbers ended by 0, at most 10), or with
// null goes on with the next message of the list being sent (session state
// TSF with no message open). A number whose record is gone or cancelled, or
// whose file does not open, is passed over. Sets core.pass_busy.
void a_transfer(const int32_t* list);
// The next line of send_fp, or its end. Sets core.pass_busy when it did work.
void file_pump();
// The next line of xmit_fp, or the end of the message. Sets core.pass_busy
// when it did work.
void msg_pump();

// The header line of a message read by a caller, in a static buffer that
// the next call overwrites.
const char* msg_header(const mscb& m);
// True when a line of a stored text must not go out (a protocol word alone
// on it); its first "+?" becomes "ZB" in place either way.
bool guard_line(char* line);
// The end of a traffic message: the end word and the accept question
// (session state CFM).
void ask_accept();

// The record of message n when it is there and not cancelled (a lookup of
// its own; the default search is left alone), else null. In a buffer that
// the next call overwrites.
mscb* exact_msg(int32_t n);
