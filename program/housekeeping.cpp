// The once-a-second work of the main loop and the waits that keep the
// controller polled.
#include "program/housekeeping.h"

#include "channel/a_send.h"
#include "channel/channel.h"
#include "console/layout.h"
#include "console/memory_field.h"
#include "controller/ctl.h"
#include "core/refresh.h"
#include "core/settings.h"
#include "core/state.h"
#include "core/timers.h"
#include "forward/afwd.h"
#include "platform/clock.h"
#include "platform/timefmt.h"
#include "session/login.h"
#include "session/mbo_state.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int64_t clock_step = 60;     // wall time gained on the monotonic clock: the clock was set
constexpr int64_t amode_return = 600;  // keyboard mode without a link before the mailbox is back
constexpr int64_t ident_period = 180;  // the station identifies at least this often
constexpr int64_t watchdog_time = 600; // link machinery busy without channel activity
constexpr int64_t login_time = 180;    // a caller's time to log in

// The wall clock was set: timers count from now again, so that none fires
// at once after a step forward or waits out the step after a step back.
void rebase_timers() {
    tmr.ident_time = tmr.prompt_time = tmr.amode_timer = tmr.greet_timer = core.now;
    chn.activity_time = core.now;
    afw.afwd_time = core.now; // the forwarding dialogue's waits
    mbo_rebase_timers();
    tmr.clock_redraw = 1;
}

// With AMODE the mailbox comes back on after 10 minutes in keyboard mode
// without a link, and stops any ARQ monitoring, which would keep callers
// from being answered.
void amode_return_check() {
    if (core.mbo_on == 1) {
        tmr.amode_timer = core.now;
        return;
    }
    if (core.now <= tmr.amode_timer + amode_return || lnk.link_mode == LM_ARQ) return;
    core.mbo_on = 1;
    redraw.status_dirty = 1;
    tmr.amode_timer = core.now;
    if (core.monitoring) {
        core.monitoring = 0;
        ctl_puts("\033A");
        lnk.link_changed = 1;
    }
}

void login_timeout_check() {
    if (core.logged_in || core.mbo_on != 1 || lnk.link_mode != LM_ARQ) return;
    if (core.now <= tmr.prompt_time + login_time) return;
    a_send(ID_ALWAYS, settings.mars ? "Timeout AR\n\4" : "Timeout SK\n\4");
    tmr.prompt_time = chn.activity_time = core.now;
}

// The hourly checks, run once a minute: the update trigger fires once in
// the TUPDATE hour (never for 24 or more) and not in the hour the program
// started in; with ALMON equal to ALMOFF the alarm ends up off.
void hourly_checks(int hour) {
    if (hour == settings.tupdate) {
        if (tmr.update_latch == 0) tmr.update_due = tmr.update_latch = 1;
    } else {
        tmr.update_latch = 0;
    }
    if (hour == settings.almon) tmr.alarm_on = 1;
    if (hour == settings.almoff) tmr.alarm_on = 0;
}

// The clock at column 32 of the status line, local time with the zone word
// or GMT. The year is shown with two digits (91 for 1991, 01 for 2001). The
// field is as wide as its widest form, so switching forms leaves nothing
// behind.
void draw_clock() {
    if (!con.frame_wdo) return;
    const char* gmt_word = settings.mars ? "Z" : "GMT";
    const std::tm t = tmr.local_clock ? local_tm(core.now) : gmt_tm(core.now);
    char shown[48];
    std::snprintf(shown, sizeof shown, "%02d/%02d/%02d %02d%02d%s", t.tm_mon + 1, t.tm_mday,
                  t.tm_year % 100, t.tm_hour, t.tm_min, tmr.local_clock ? words.tz_word : gmt_word);
    std::string text = shown;
    text.resize(13 + std::max(std::strlen(words.tz_word), std::strlen(gmt_word)), '\xC4');
    wcolor(WC_STATUS, 0);
    wputs_at(con.frame_wdo, 32, 1, text.c_str());
    wcolor(WC_WINDOW, 0);
    wselect(con.kbd_wdo);
}

// The wall clock stepped since the last second: back, or forward by more
// than a minute beyond the time that really passed. A step of the program
// that blocked for minutes (the viewer, a shell) is time that passed.
bool clock_was_set(int64_t mono_ms) {
    if (tmr.last_tick == 0) return false;
    if (core.now < tmr.last_tick) return true;
    const int64_t passed = (mono_ms - tmr.last_tick_mono) / 1000;
    return core.now - tmr.last_tick > passed + clock_step;
}

} // namespace

void housekeeping() {
    if (core.now == tmr.last_tick) return;
    const int64_t mono_ms = clock_mono_ms();
    if (clock_was_set(mono_ms)) rebase_timers();
    tmr.last_tick = core.now;
    tmr.last_tick_mono = mono_ms;

    if (mbo.disc_armed) disc_timer();
    if (lnk.link_mode == LM_FEC) tmr.prompt_time = chn.activity_time = core.now;
    if (settings.heap) show_memory();
    if (settings.amode) amode_return_check();
    if (core.now > tmr.ident_time + ident_period) {
        tmr.ident_due = 1;
        tmr.ident_time = core.now;
    }
    if (core.now > chn.activity_time + watchdog_time && lnk.link_status < LS_SBY) {
        ctl_puts("\033A");
        chn.activity_time = core.now;
    }
    login_timeout_check();

    const std::tm t = local_tm(core.now);
    if (t.tm_min == tmr.last_min && tmr.clock_redraw == 0) return;
    tmr.clock_redraw = 0;
    tmr.last_min = static_cast<int16_t>(t.tm_min);
    hourly_checks(t.tm_hour);
    draw_clock();
    core.now = clock_wall();
}

void start_timers() {
    tmr.ident_time = tmr.prompt_time = chn.activity_time = core.now;
    tmr.ident_due = 0;
}

void wait_seconds(int16_t n) {
    const int64_t t = clock_wall();
    while (clock_wall() <= t + n + 1) {
        ctl_poll();
        clock_sleep_ms(10);
    }
    status_update();
}
