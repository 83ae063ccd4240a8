// The SELCAL of the remote station derived from its call sign.
#pragma once

// remote_selcal from remote_call: four characters, the first letter of the
// call (before any "/") and its last three letters; positions without a
// letter stay blank; a call shorter than 4 characters gives four blanks.
void derive_selcal();
