// The traffic log file.
#include "logs/log.h"

#include "core/fatal.h"
#include "core/link.h"
#include "core/settings.h"
#include "logs/out_file.h"
#include "logs/printer.h"
#include "platform/dosfile.h"
#include "platform/process.h"

#include <cstring>
#include <string>

log_state logs;

void log_open() {
    // ALOG NONE turns the log off, and an already open log is kept as it is.
    if (logs.log_fp || std::strcmp(settings.alog, "NONE") == 0) return;
    // Channel text appended to the register or the directory would spoil it.
    if (!out_file_fault(settings.alog).empty()) {
        // The operator is told only once; told stays set until log_reset.
        if (!logs.told) notice((std::string("ALOG ") + settings.alog + " Not Opened").c_str());
        logs.told = 1;
        return;
    }
    logs.log_fp = dos_fopen(settings.alog, "a+b");
    if (logs.log_fp) at_program_end(log_close);
}

void log_close() {
    if (logs.log_fp) std::fclose(logs.log_fp);
    logs.log_fp = nullptr;
}

void log_putc(int16_t ch) {
    // FEC characters are dropped before log_last is updated, so they reach neither the log file
    // nor the printer.
    if (lnk.link_mode == LM_FEC && settings.logfec == 0) return;
    // CR is dropped along with the other controls and written back before each LF, so "A\r\n" is
    // logged as one CR LF.
    if ((ch >= 0 && ch < 0x20 && ch != '\n') || ch == 0x7F) return; // DEL is one too
    if (FILE* fp = logs.log_fp) {
        if (ch == '\n') {
            if (settings.loglf == 1) std::fputc('=', fp);
            std::fputc('\r', fp);
        }
        std::fputc(static_cast<unsigned char>(ch), fp);
        // log_last is updated even when no file is open, so "+?" is still detected across a closed
        // log.
        if (logs.log_last == '+' && ch == '?') std::fputs("\r\n", fp);
    }
    // The printer gets the same filtered characters, without the '=', the CR or the CR LF after
    // "+?" that only the log file receives.
    if (settings.prtlog == 2) printer_putc(ch);
    logs.log_last = ch;
}

void log_reset() {
    log_close();
    logs = log_state{};
}
