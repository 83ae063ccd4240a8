// A call sign as messages address it. The login takes a call of at most 7
// characters in the message-center personality and 6 in the other; a
// 7-character call is addressed by its last six, the width of a message's
// `to` and `from` and of the logged-in user's call.
#pragma once

constexpr int CALL_ADDRESS_SIZE = 7; // 6 characters and the terminating 0

// The addressing form of `call` into `out` (CALL_ADDRESS_SIZE bytes).
void address_form(char* out, const char* call);
