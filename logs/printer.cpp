// The printer, with paging by MAXLINES.
#include "logs/printer.h"

#include "core/fatal.h"
#include "core/refresh.h"
#include "core/settings.h"
#include "logs/out_file.h"
#include "platform/ascii.h"
#include "platform/dosfile.h"
#include "platform/process.h"

#include <cstring>

printer_state prn;

std::string printer_path(const char* name) {
    // PRN, LPT1, LPT2 and LPT3 match without regard to case and map to /dev/lp0..lp2; any other
    // name becomes a file through dos_path.
    if (equal_nocase(name, "PRN") || equal_nocase(name, "LPT1")) return "/dev/lp0";
    if (equal_nocase(name, "LPT2")) return "/dev/lp1";
    if (equal_nocase(name, "LPT3")) return "/dev/lp2";
    return dos_path(name);
}

void printer_open() {
    // NONE means no printer, and an already open printer is not reopened.
    if (prn.printer_fp || std::strcmp(settings.printer, "NONE") == 0) return;
    const std::string path = printer_path(settings.printer);
    // A port names a device that must be there; any other name is a file of
    // the station directory, which "wt" empties: never one of its own.
    if (!path.starts_with("/dev/lp")) {
        // The ALOG name is passed so that a printer file can never be the traffic log, which "wt"
        // would empty at every start.
        const std::string why = out_file_fault(settings.printer, settings.alog);
        if (!why.empty()) fatal_error(("Could not open local printer: " + why).c_str());
    }
    // A port is opened as a device, so a missing device fails instead of being created as a file.
    prn.printer_fp = path.starts_with("/dev/lp") ? dos_fopen_device(path.c_str(), "wt")
                                                 : dos_fopen_nowait(path.c_str(), "wt");
    // Any failure to open ends the program through fatal_error.
    if (!prn.printer_fp) fatal_error("Could not open local printer");
    redraw.printer_ok = 1;
    redraw.printer_dirty = 1;
    at_program_end(printer_close);
}

void printer_putc(int16_t ch) {
    if (!prn.printer_fp) return;
    std::fputc(static_cast<unsigned char>(ch), prn.printer_fp);
    if (ch == '\f') {
        std::fflush(prn.printer_fp);
        prn.printer_lines = 0;
    } else if (ch == '\n' && ++prn.printer_lines == settings.maxlines) {
        std::fputc('\f', prn.printer_fp);
        prn.printer_lines = 0;
    }
}

void printer_puts(const char* text) {
    while (text && *text) printer_putc(static_cast<int16_t>(*text++));
}

void printer_close() {
    if (prn.printer_fp) std::fclose(prn.printer_fp);
    prn.printer_fp = nullptr;
    redraw.printer_ok = 0;
}

void printer_reset() {
    printer_close();
    // Resetting the state also zeroes the line count for the next page.
    prn = printer_state{};
}
