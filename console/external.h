// The operator's own programs run from the console: the viewer and editor
// "E" and the nightly UPDATE.BAT. The screen is saved and the terminal handed
// over while they run; the main loop stands still and nothing is polled.
#pragma once

// Runs a command line as the console builds it: "E +9999 LOG",
// "E MESSAGES\1234", "E SYSOP.VRM" or "UPDATE.BAT". "E" is looked for on PATH,
// then in the station directory, and gets its words without a shell (file
// names in DOS form are mapped, operator files found regardless of case);
// UPDATE.BAT is run by /bin/sh. The exit status is not looked at. An "E"
// that cannot be found is told to the operator with a notice.
void run_command(const char* cmdline);
