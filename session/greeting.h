// What a caller meets when its ARQ link to the mailbox comes up: the
// greeting with the who-are-you request (AUTOLOG), or the sign-on.
#pragma once
#include <cstdint>

// The greeting, once the mailbox holds the sending turn after link-up.
void link_greeting();
// The sign-on: with flag 1 preceded by the version line.
void login_prompt(int16_t flag);
