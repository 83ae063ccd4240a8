// Sending stored messages and text files to the remote station: a list of
// messages one after another, and the pumps that send one line a pass.
#pragma once
#include <cstdint>

// Starts sending `list` (message numbers ended by 0, at most 10), or with
// null goes on with the next message of the list being sent (session state
// TSF with no message open). Sets core.pass_busy when it opened one.
void a_transfer(const int32_t* list);
// The next line of send_fp, or its end. Sets core.pass_busy when it did work.
void file_pump();
// The next line of xmit_fp, or the end of the message. Sets core.pass_busy
// when it did work.
void msg_pump();
