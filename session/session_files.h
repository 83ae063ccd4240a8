// The session's open files (the message being received, a file or list
// being sent, a message being read) and the switch to keyboard mode.
#pragma once

// Closes rfile (without filing it), send_fp and xmit_fp when open.
void close_files();
// AMSCBS.VRM created empty as send_fp, for a list the file pump sends; a
// file that cannot be created is an internal error (ERRLOG, restart).
void open_temp_file();
// The scratch file could not be written (a full disk): it is closed and
// removed, and the caller gets "Disk Error - " and the turn, never a list
// cut short.
void scratch_failed();
// NCNC: files closed, the mailbox off, ".KSR+?" to the caller; the operator
// answers from here on.
void ksr_mode();
