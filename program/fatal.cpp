// Notices, fatal errors, the error log with its restart, the orderly end,
// suspend/resume and the speaker.
#include "core/fatal.h"
#include "program/closing.h"
#include "program/err_log_instead.h"
#include "program/housekeeping.h"

#include "channel/kbd_line.h"
#include "console/layout.h"
#include "controller/ctl.h"
#include "core/build.h"
#include "core/settings.h"
#include "core/state.h"
#include "core/timers.h"
#include "logs/eventlog.h"
#include "logs/log.h"
#include "platform/clock.h"
#include "platform/cls.h"
#include "platform/dosfile.h"
#include "platform/keyboard.h"
#include "platform/process.h"
#include "platform/rawkey.h"
#include "platform/speaker.h"
#include "platform/terminal.h"
#include "platform/timefmt.h"
#include "session/users.h"
#include "store/msdir.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Pop-ups need the laid-out screen; before it (and in tools) plain output.
bool have_screen() {
    return con.frame_wdo != nullptr;
}

// Opens a pop-up and writes `text` into it; false when another pop-up is
// open (they do not nest) and nothing was opened.
bool popup(int16_t l, int16_t t, int16_t r, int16_t b, const std::string& text) {
    window* before = wcurrent();
    wpopup(l, t, r, b);
    if (wcurrent() == before) return false;
    wputs(wcurrent(), text.c_str());
    term_render();
    return true;
}

// Columns a pop-up gives its text: at most 80.
int16_t popup_width(const char* text) {
    const size_t n = std::strlen(text);
    return static_cast<int16_t>(n > 80 ? 80 : n);
}

void commit_logs() {
    if (logs.log_fp) file_commit(logs.log_fp);
    if (evl.evt_fp) file_commit(evl.evt_fp);
}

} // namespace

std::string errlog_line(int64_t t, const char* text) {
    return date_text24(t) + "  " + (text ? text : "") + "\r\n";
}

void notice(const char* text) {
    if (!text) text = "";
    if (!have_screen()) {
        std::fprintf(stderr, "\a%s\n", text);
        clock_sleep_ms(2000);
        return;
    }
    scr.put(0x07);
    // Pop-ups do not nest: a dialog's open pop-up takes the text and closes
    // with the notice.
    wpopup(45, 6, static_cast<int16_t>(48 + popup_width(text)), 10);
    wputs(wcurrent(), (std::string("\r\n ") + text).c_str());
    term_render();
    clock_sleep_ms(2000);
    wclose();
    term_render();
}

void fatal_error(const char* text) {
    // A fault while ending: just go. (The guard lifts again only when the
    // process end is a fake that unwinds, as in tests.)
    static bool ending = false;
    if (ending) end_process(1);
    struct guard {
        guard() { ending = true; }
        ~guard() { ending = false; }
    } g;
    if (!text) text = "";
    ctl_shutdown();
    commit_logs();
    // The key may be hours away on an unattended station: the register is
    // compacted and closed, the logs, the directory and the printer closed
    // before anyone is asked for anything.
    run_file_end_hooks();
    if (have_screen()) {
        if (window* w = wcurrent(); w && w->is_popup()) wclose();
        const bool opened =
            popup(5, 6, static_cast<int16_t>(22 + popup_width(text)), 11,
                  std::string("\r\n FATAL ERROR - ") + text + "\r\n Press any key to exit...");
        kbd_read();
        if (opened) wclose();
        wselect(con.frame_wdo);
        wclear();
        term_render();
        // The terminal is given back by its hook; the message stays on it.
        run_program_end_hooks();
        std::fprintf(stderr, "FATAL ERROR - %s\n", text);
    } else {
        run_program_end_hooks();
        std::printf("\r\n FATAL ERROR - %s\r\n Press any key to exit...", text);
        std::fflush(stdout);
        wait_raw_key();
        std::printf("\r\n");
    }
    end_process(1);
}

void fatal_system_error(int16_t kind) {
    if (kind != 0) return;
    run_program_end_hooks();
    std::fputs("\r\n*** FATAL SYSTEM ERROR: Out of Memory\r\n", stdout);
    end_process(1);
}

void out_of_memory_setup() {
    std::set_new_handler([] { fatal_system_error(0); });
}

namespace {

constexpr int restart_limit = 5;      // restarts within
constexpr int64_t restart_span = 600; // ten minutes

// Restarts recorded in ERRLOG within the last ten minutes.
int recent_restarts(int64_t t) {
    FILE* fp = dos_fopen("ERRLOG", "rb");
    if (!fp) return 0;
    int n = 0;
    char line[512];
    while (std::fgets(line, sizeof line, fp)) {
        int64_t when;
        if (std::strlen(line) < 24 || !parse_date_text24(line, when)) continue;
        if (when <= t && t - when < restart_span) ++n;
    }
    std::fclose(fp);
    return n;
}

// Appends `line` to ERRLOG; a line that cannot be written there (a full
// disk, a file size limit, a read-only station) goes to standard error.
void record_error(const std::string& line) {
    bool written = false;
    if (FILE* fp = dos_fopen("ERRLOG", "a+b")) {
        written = std::fwrite(line.data(), 1, line.size(), fp) == line.size();
        written = file_commit(fp) && written;
        written = std::fclose(fp) == 0 && written;
    }
    if (written) return;
    const char* program = build && build->program ? build->program : "hfmbx";
    std::fprintf(stderr, "%s: ERRLOG cannot be written: %.*s\n", program,
                 static_cast<int>(line.size() - 2), line.c_str()); // without its CR LF
    std::fflush(stderr);
}

// The wait before a restart, a second longer for each restart in the span;
// an end signal cuts it short (the restart then ends the program).
void wait_before_restart(int restarts) {
    const int64_t until = clock_mono_ms() + 1000 * static_cast<int64_t>(restarts);
    while (clock_mono_ms() < until && !end_signal_pending()) clock_sleep_ms(100);
}

} // namespace

void (*err_log_instead)(const char* text) = nullptr;

void err_log(const char* text) {
    if (err_log_instead) err_log_instead(text ? text : "");
    const int64_t t = clock_wall();
    // The count the copy before passed on holds even when ERRLOG cannot be
    // read or written; ERRLOG's own lines count too (an operator's restart).
    restart_record r = restarts_taken();
    if (r.count <= 0 || t < r.first || t - r.first >= restart_span) r = {0, t};
    const int restarts = std::max(r.count, recent_restarts(t));
    if (restarts >= restart_limit) {
        std::string why = std::string("Restarted 5 times in 10 minutes: ") + (text ? text : "");
        fatal_error(why.c_str());
    }
    run_program_end_hooks();
    record_error(errlog_line(t, text));
    r.count = restarts + 1;
    restarts_pass_on(r);
    wait_before_restart(r.count);
    restart_program(core.program_path);
    end_process(0);
}

void close_program(window* popup_open) {
    ctl_shutdown();
    eventlog_close();
    wait_seconds(2);
    user_close();
    core.quit_requested = 1;
    if (popup_open) {
        wselect(popup_open); // the status line took the focus meanwhile
        wclose();
        term_render();
    }
    run_program_end_hooks(); // every subsystem closes its files; the terminal last
}

void end_program() {
    const bool opened = popup(21, 6, 59, 12, "\r\n\n *** Confirm Ending Program (Y/N)? ");
    uint16_t key = kbd_read();
    if (opened) wclose();
    term_render();
    const int c = key & 0xFF;
    if (c != 'Y' && c != 'y') return;
    const bool closing = popup(21, 6, 57, 12,
                               settings.mars ? "\r\n\n      Wait...Closing TARN... "
                                             : "\r\n\n      Wait...Closing ORBE... ");
    close_program(closing ? wcurrent() : nullptr);
    cls();
    end_process(0);
}

int16_t suspend_io() {
    if (lnk.link_mode == LM_ARQ) {
        notice("Not While ARQ");
        return 0;
    }
    commit_logs();
    commit_mcf();
    user_close();
    kbd_putc(0x1B, 0);
    ctl_suspend();
    return 1;
}

void resume_io() {
    user_open();
    ctl_resume();
}

void speaker(int16_t freq, int16_t seconds) {
    const bool tone = freq > 0 && speaker_on(1193280u / static_cast<uint32_t>(freq));
    if (!tone) {
        scr.put(0x07);
        term_render();
    }
    // The controller is kept polled meanwhile (the text queued before the
    // tone goes out); an end signal cuts the tone short.
    const int64_t until = clock_mono_ms() + (seconds > 0 ? seconds * 1000 : 0);
    while (clock_mono_ms() < until && !end_signal_pending()) {
        ctl_poll();
        clock_sleep_ms(10);
    }
    if (tone) speaker_off();
}
