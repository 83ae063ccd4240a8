// The controller seam: the eleven entry points through which the program
// reaches the one controller driver it installed at start-up, and the link
// state that the driver owns and everybody else reads.
//
// What the seam does itself, so that every driver behaves alike:
// - AMTPORT negative (no controller): ctl_shutdown, ctl_putc, ctl_abort,
//   ctl_poll, ctl_suspend and ctl_resume return at once without reaching the
//   driver. ctl_init still reaches it, because its first call creates the
//   driver's queues; the driver returns right after that when AMTPORT is
//   negative. ctl_getc, ctl_get_echo and ctl_local_key keep working.
// - The local session without a controller (AMTPORT negative, or no driver
//   installed): the seam plays the controller with queues of its own.
//   ctl_local_key sets the link state for the keys 0x81-0x84 and puts any
//   other key, upper-cased, into the received queue; in console_mode 4
//   ctl_putc ends the session on 0x04, starts the answerback wait on 0x0F,
//   keeps tx_ready at 1 and puts every character into the echo queue, so the
//   operator playing the caller sees the mailbox's replies.
// With a controller attached (AMTPORT not negative) the driver runs its own
// local session as its build describes; ctl_local_link_key is the shared
// table of the link keys.
#pragma once
#include "core/link.h"

#include <cstdint>

// A driver: one function per entry point. Entries left null do nothing
// (getc/get_echo then return 0).
struct ctl_driver {
    const char* name = "";
    void (*init)() = nullptr;
    void (*shutdown)() = nullptr;
    void (*putc)(int16_t ch) = nullptr;
    void (*abort)(int16_t flag) = nullptr;
    int16_t (*getc)() = nullptr;
    int16_t (*get_echo)() = nullptr;
    void (*poll)() = nullptr;
    void (*suspend)() = nullptr;
    void (*resume)() = nullptr;
    void (*local_key)(int16_t key) = nullptr;
    int (*wait_fd)() = nullptr; // descriptor whose input ends the idle wait, or -1
    void (*reset)() = nullptr;  // the driver's state back to start-up, queues emptied (tests)
    // The build has no local session at all (PCI-3000): without a controller
    // the seam then ignores the local-session keys too.
    bool no_local_session = false;
};

// The driver the entry points reach; null runs as with no controller.
void ctl_install(const ctl_driver* d);
const ctl_driver* ctl_installed();

// The calls from a driver back into the program, through hooks that the
// layers above install: every driver calls ctl_aab_start when 0x0F passes
// its ctl_putc (the session installs the answerback wait, aab_start);
// drivers report to the operator with ctl_show, which the console shows in
// the channel window (standard error before the screen exists), and give
// the keyboard window the focus with ctl_kbd_focus. A hook not installed
// does nothing.
struct ctl_hooks_rec {
    void (*aab_start)() = nullptr;
    void (*show)(const char* text) = nullptr;
    void (*kbd_focus)() = nullptr;
};
extern ctl_hooks_rec ctl_hooks;
void ctl_aab_start();
void ctl_show(const char* text);
void ctl_kbd_focus();

// The first ctl_init found no controller (the serial device will not open,
// no card): `reason` in the channel window with "Press any key to
// continue...\r\n" after it, every file closed, a key, exit status 0. The
// reason is repeated on the terminal once the screen has given it back.
[[noreturn]] void ctl_missing(const char* reason);

// 0x04 passing ctl_putc: the session is over (session_state SBY) and the
// status line's session field is redrawn. Drivers call it as their build says.
void ctl_end_code();

// The link keys of the local session (0x81-0x84): sets the link state as if
// the controller had reported it and raises link_changed. False for any
// other key. Shared by the drivers' ctl_local_key and the seam's own.
bool ctl_local_link_key(int16_t key);

// True when no controller is attached: AMTPORT negative or no driver.
bool ctl_no_controller();

// The local session's queues, shared by the seam and the drivers:
// the next received character (logged), the next echoed character (logged,
// small letters with LOWERCASE 0), 0 when the queue is empty or not yet
// made; a local key as the link keys' state or, upper-cased, as received text.
struct charq;
int16_t ctl_take_received(charq* q);
int16_t ctl_take_echo(charq* q);
void ctl_queue_local_key(int16_t key, charq* q);

// Back to the start-up link state, empty local-session queues (tests).
void ctl_reset();

void ctl_init();
void ctl_shutdown();
void ctl_putc(int16_t ch);
void ctl_puts(const char* text);
void ctl_abort(int16_t flag);
int16_t ctl_getc();
int16_t ctl_get_echo();
void ctl_poll();
void ctl_suspend();
void ctl_resume();
void ctl_local_key(int16_t key);
