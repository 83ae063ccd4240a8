// For a program that cannot restart itself (the operator's tools): an
// internal error of the shared code (err_log) is handed here instead, where
// the tool reports it and ends. Null (the mailbox): ERRLOG and the restart.
#pragma once

extern void (*err_log_instead)(const char* text);
