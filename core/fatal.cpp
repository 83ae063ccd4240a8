// Notices, fatal errors and the error log with its restart.
#include "core/fatal.h"

#include "controller/ctl.h"
#include "core/state.h"
#include "platform/clock.h"
#include "platform/dosfile.h"
#include "platform/process.h"
#include "platform/rawkey.h"
#include "platform/timefmt.h"

#include <cstdio>
#include <cstring>

// The date text is 24 characters; recent_restarts parses it back from the start of each line.
std::string errlog_line(int64_t t, const char* text) {
    return date_text24(t) + "  " + (text ? text : "") + "\r\n";
}

void notice(const char* text) {
    std::fprintf(stderr, "\a%s\n", text);
    clock_sleep_ms(2000);
}

void fatal_error(const char* text) {
    ctl_shutdown();
    run_program_end_hooks();
    std::printf("\r\n FATAL ERROR - %s\r\n Press any key to exit...", text);
    wait_raw_key();
    std::printf("\r\n");
    end_process(1);
}

void fatal_system_error(int16_t kind) {
    // Only kind 0, out of memory, is handled; any other kind returns.
    if (kind != 0) return;
    run_program_end_hooks();
    std::fputs("\r\n*** FATAL SYSTEM ERROR: Out of Memory\r\n", stdout);
    end_process(1);
}

namespace {

// Restarts recorded in ERRLOG within the last ten minutes.
int recent_restarts(int64_t t) {
    // No ERRLOG counts as no restarts. Lines shorter than 24 characters, or with an unparsable
    // date, are skipped.
    FILE* fp = dos_fopen("ERRLOG", "rb");
    if (!fp) return 0;
    int n = 0;
    char line[512];
    while (std::fgets(line, sizeof line, fp)) {
        int64_t when;
        if (std::strlen(line) < 24 || !parse_date_text24(line, when)) continue;
        // Only entries from the last 600 seconds count; entries dated after t are ignored.
        if (when <= t && t - when < 600) ++n;
    }
    std::fclose(fp);
    return n;
}

} // namespace

void err_log(const char* text) {
    run_program_end_hooks();
    int64_t t = clock_wall();
    // At five recent restarts the program stops with a fatal error, which does not return, instead
    // of restarting again.
    if (recent_restarts(t) >= 5) {
        std::string why = std::string("Restarted 5 times in 10 minutes: ") + (text ? text : "");
        fatal_error(why.c_str());
    }
    // The line is appended and committed before the restart, so the next run's count includes it.
    if (FILE* fp = dos_fopen("ERRLOG", "a+b")) {
        std::string line = errlog_line(t, text);
        std::fwrite(line.data(), 1, line.size(), fp);
        file_commit(fp);
        std::fclose(fp);
    }
    process_get().reexec(core.program_path);
    // Reached only when reexec returns.
    end_process(0);
}
