// Dispatch of the controller entry points to the installed driver.
#include "controller/ctl.h"

link_state lnk;

namespace {
const ctl_driver* driver = nullptr;
}

void ctl_install(const ctl_driver* d) {
    driver = d;
}
const ctl_driver* ctl_installed() {
    return driver;
}
void ctl_reset() {
    lnk = link_state{};
}

void ctl_init() {
    if (driver && driver->init) driver->init();
}
void ctl_shutdown() {
    if (driver && driver->shutdown) driver->shutdown();
}
void ctl_putc(int16_t ch) {
    if (driver && driver->putc) driver->putc(ch);
}
void ctl_puts(const char* text) {
    while (text && *text) ctl_putc(static_cast<int16_t>(static_cast<signed char>(*text++)));
}
void ctl_abort(int16_t flag) {
    if (driver && driver->abort) driver->abort(flag);
}
int16_t ctl_getc() {
    return driver && driver->getc ? driver->getc() : 0;
}
int16_t ctl_get_echo() {
    return driver && driver->get_echo ? driver->get_echo() : 0;
}
void ctl_poll() {
    if (driver && driver->poll) driver->poll();
}
void ctl_suspend() {
    if (driver && driver->suspend) driver->suspend();
}
void ctl_resume() {
    if (driver && driver->resume) driver->resume();
}
void ctl_local_key(int16_t key) {
    if (driver && driver->local_key) driver->local_key(key);
}
