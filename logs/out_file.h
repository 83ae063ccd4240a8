// The files the printer and the traffic log may write: a plain name in the
// station directory that is none of the station's own files, so that no
// setting can empty the user register or append channel text into the
// message directory.
#pragma once
#include <string>

// Why `name` (a PRINTER or ALOG value) may not be written; empty when it may.
// `other` is the other output's name (the log for the printer), which a
// printer file would empty at every start; null or "NONE" for none.
std::string out_file_fault(const char* name, const char* other = nullptr);
