// The controller seam: the eleven entry points through which the program
// reaches the one controller driver it installed at start-up, and the link
// state that the driver owns and everybody else reads.
#pragma once
#include <cstdint>

// Link modes and statuses as the status line shows them.
enum link_mode_code : int16_t { LM_ARQ = 0, LM_FEC = 1, LM_TTY = 2, LM_CW = 3 };
enum link_status_code : int16_t {
    LS_ERR = 0,
    LS_RQR,
    LS_TFC,
    LS_IDL,
    LS_OVR,
    LS_PHA,
    LS_SBY,
    LS_ESC
};

struct link_state {
    int16_t link_mode = LM_FEC;
    int16_t link_status = LS_SBY;
    int16_t sending = 0;
    int16_t link_changed = 0;
    int16_t tx_ready = 1;
};
extern link_state lnk;

// A driver: one function per entry point. Entries left null do nothing
// (getc/get_echo then return 0).
struct ctl_driver {
    const char* name;
    void (*init)();
    void (*shutdown)();
    void (*putc)(int16_t ch);
    void (*abort)(int16_t flag);
    int16_t (*getc)();
    int16_t (*get_echo)();
    void (*poll)();
    void (*suspend)();
    void (*resume)();
    void (*local_key)(int16_t key);
    int (*wait_fd)(); // descriptor whose input ends the idle wait, or -1
};

// The driver the entry points reach; null runs as with no controller.
void ctl_install(const ctl_driver* d);
const ctl_driver* ctl_installed();

// Back to the start-up link state (tests).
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
