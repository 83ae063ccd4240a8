// The printer: PRINTER names a DOS device (PRN, LPT1-LPT3) or a file; it is
// either kept for the message manager's printouts or prints the channel text
// as it happens (PRTLOG 2), with a form feed every MAXLINES lines.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

struct printer_state {
    FILE* printer_fp = nullptr; // null while closed (the status line reads redraw.printer_ok)
    int16_t printer_lines = 0;  // line feeds since the last form feed
};
extern printer_state prn;

// The host name of a PRINTER value: PRN and LPT1 /dev/lp0, LPT2 /dev/lp1,
// LPT3 /dev/lp2, anything else a file of that name.
std::string printer_path(const char* name);

// At start-up: unless PRINTER is "NONE", open it (emptying a printer file);
// a printer that does not open ends the program ("Could not open local printer"),
// and so does a file name that is not a plain name in the station directory
// or names one of the station's own files or the traffic log.
void printer_open();
void printer_putc(int16_t ch);
void printer_puts(const char* text);
// The end of the program.
void printer_close();

// Back to the start-up state (tests); closes an open printer.
void printer_reset();
