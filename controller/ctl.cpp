// Dispatch of the controller entry points to the installed driver, the
// AMTPORT-negative rule and the local session without a controller.
#include "controller/ctl.h"

#include "controller/charq.h"
#include "controller/dial.h"
#include "core/refresh.h"
#include "core/settings.h"
#include "core/state.h"
#include "logs/log.h"
#include "platform/keyboard.h"
#include "platform/process.h"
#include "platform/terminal.h"

#include <cstdio>
#include <string>

// Filled in by the layers above; every wrapper checks its member for null before calling.
ctl_hooks_rec ctl_hooks;

namespace {

// Null means no driver: the seam then runs the local session itself.
const ctl_driver* driver = nullptr;

// The local session's queues when no controller is attached.
constexpr int16_t local_q_size = 1000;
// The seam's own received and echo queues, 1000 characters each, used only when
// ctl_no_controller() is true.
charq local_rx(local_q_size);
charq local_echo(local_q_size);

bool no_port() {
    return settings.amtport < 0;
}

// Shifts ASCII letters only: 'a' (97) becomes 'A' (65); every other value passes unchanged.
int16_t to_upper(int16_t ch) {
    return ch >= 'a' && ch <= 'z' ? static_cast<int16_t>(ch - 32) : ch;
}
int16_t to_lower(int16_t ch) {
    return ch >= 'A' && ch <= 'Z' ? static_cast<int16_t>(ch + 32) : ch;
}

// 0x04 and 0x0F act on the session but are still echoed. 0 is not queued because the queue returns
// 0 for empty.
void local_putc(int16_t ch) {
    if (core.console_mode != CM_LOCAL || (driver && driver->no_local_session)) return;
    if (ch == 0x04) ctl_end_code();
    if (ch == 0x0F) ctl_aab_start();
    lnk.tx_ready = 1;
    if (ch != 0) charq_put(ch, &local_echo);
}

} // namespace

void ctl_install(const ctl_driver* d) {
    driver = d;
}
const ctl_driver* ctl_installed() {
    return driver;
}

void ctl_reset() {
    link_reset();
    ctl_dial_network = false;
    ctl_dial_addr[0] = 0;
    charq_clear(&local_rx);
    charq_clear(&local_echo);
}

void ctl_aab_start() {
    if (ctl_hooks.aab_start) ctl_hooks.aab_start();
}

void ctl_show(const char* text) {
    if (ctl_hooks.show)
        ctl_hooks.show(text);
    else
        std::fputs(text, stderr);
}

// Order matters: the message is rendered, files are closed before an unbounded wait for a key, and
// term_active is read before the end hooks give the terminal back. Then the reason, without CRs,
// is repeated on standard error.
void ctl_missing(const char* reason) {
    ctl_show(reason);
    ctl_show("Press any key to continue...\r\n");
    term_render();
    run_file_end_hooks(); // the key may be hours away: nothing is left open meanwhile
    kbd_read();
    const bool on_screen = term_active();
    run_program_end_hooks(); // the terminal given back
    if (on_screen) {
        std::string text = reason;
        std::erase(text, '\r');
        std::fputs(text.c_str(), stderr);
    }
    end_process(0);
}

void ctl_kbd_focus() {
    if (ctl_hooks.kbd_focus) ctl_hooks.kbd_focus();
}

void ctl_end_code() {
    core.session_state = SS_SBY;
    redraw.status_dirty = 1;
}

// For example, key 0x82 sets ARQ mode, status TFC and sending 0, and raises link_changed for the
// status line.
bool ctl_local_link_key(int16_t key) {
    struct row {
        int16_t key, mode, status;
    };
    static constexpr row rows[] = {
        {0x81, LM_ARQ, LS_IDL},
        {0x82, LM_ARQ, LS_TFC},
        {0x83, LM_FEC, LS_IDL},
        {0x84, LM_FEC, LS_SBY},
    };
    for (const row& r : rows) {
        if (r.key != key) continue;
        lnk.sending = 0;
        lnk.link_mode = r.mode;
        lnk.link_status = r.status;
        lnk.link_changed = 1;
        return true;
    }
    return false;
}

bool ctl_no_controller() {
    return driver == nullptr || no_port();
}

void ctl_init() {
    if (driver && driver->init) driver->init();
}
void ctl_shutdown() {
    // Unlike ctl_init, shutdown does not reach the driver when AMTPORT is negative.
    if (!no_port() && driver && driver->shutdown) driver->shutdown();
}
void ctl_putc(int16_t ch) {
    if (ctl_no_controller()) {
        local_putc(ch);
        return;
    }
    if (driver->putc) driver->putc(ch);
}
// Characters are widened as signed char, so bytes above 0x7F pass as negative values, the queues'
// convention.
void ctl_puts(const char* text) {
    while (text && *text) ctl_putc(static_cast<int16_t>(static_cast<signed char>(*text++)));
}
void ctl_abort(int16_t flag) {
    if (!no_port() && driver && driver->abort) driver->abort(flag);
}

// Only real characters are logged; 0 means the queue was empty or `q` is null.
int16_t ctl_take_received(charq* q) {
    int16_t ch = q ? charq_get(q) : 0;
    if (ch) log_putc(ch);
    return ch;
}

// With LOWERCASE 0 the echo is lowered: 'G' is logged and returned as 'g'.
int16_t ctl_take_echo(charq* q) {
    int16_t ch = q ? charq_get(q) : 0;
    if (!ch) return 0;
    if (!settings.lowercase) ch = to_lower(ch);
    log_putc(ch);
    return ch;
}

void ctl_queue_local_key(int16_t key, charq* q) {
    if (ctl_local_link_key(key) || !q) return;
    // Only the key's low byte is kept, read as signed; a 0 byte is skipped, and 'a' is queued as
    // 'A'.
    if (int16_t ch = static_cast<signed char>(key & 0xFF)) charq_put(to_upper(ch), q);
}

// The seam's local queue is read before the driver, so locally typed text comes first.
int16_t ctl_getc() {
    if (int16_t ch = ctl_take_received(&local_rx)) return ch;
    return driver && driver->getc ? driver->getc() : 0;
}

int16_t ctl_get_echo() {
    if (int16_t ch = ctl_take_echo(&local_echo)) return ch;
    return driver && driver->get_echo ? driver->get_echo() : 0;
}

void ctl_poll() {
    if (!no_port() && driver && driver->poll) driver->poll();
}
void ctl_suspend() {
    if (!no_port() && driver && driver->suspend) driver->suspend();
}
void ctl_resume() {
    if (!no_port() && driver && driver->resume) driver->resume();
}

// With a controller only the driver handles the key. Without one the seam does, unless the build
// has no local session.
void ctl_local_key(int16_t key) {
    if (!ctl_no_controller()) {
        if (driver->local_key) driver->local_key(key);
        return;
    }
    if (driver && driver->no_local_session) return;
    ctl_queue_local_key(key, &local_rx);
}
