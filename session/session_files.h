// The session's open files (the message being received, a file or list
// being sent, a message being read) and the switch to keyboard mode.
#pragma once

// Closes rfile (without filing it), send_fp and xmit_fp when open.
void close_files();
// AMSCBS.VRM created empty as send_fp, for a list the file pump sends; a
// file that cannot be created is an internal error (ERRLOG, restart).
void open_temp_file();
// NCNC: files closed, the mailbox off, ".KSR+?" to the caller; the operator
// answers from here on.
void ksr_mode();
