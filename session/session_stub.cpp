// Placeholders until the session is built: nothing happens yet.
#include "session/aab.h"
#include "session/greeting.h"
#include "session/login.h"
#include "session/mbo_line.h"

// Each function here does nothing. aab_active and aab_scan return 0, and the other functions
// return nothing.
void aab_reset() {}
void aab_start() {}
int16_t aab_active() {
    return 0;
}
void aab_tick() {}
void aab_reply(const char*) {}
void aab_confirm(const char*) {}
int16_t aab_scan(const char*, char*) {
    return 0;
}
void aab_retry() {}
void auto_login(const char*) {}
void login_cmd(const parsed_line&, int16_t) {}
void confirm_call(const char*) {}
void new_answer(const parsed_line&, int16_t) {}
void login_ok() {}
void logout(int16_t) {}
void close_mbo(int16_t) {}
void disc_timer() {}
void link_greeting() {}
void login_prompt(int16_t) {}
void mbo_line(const char*) {}
