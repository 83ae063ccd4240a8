// Whether a name is an ordinary file: text the station sends must end, so a
// FIFO or a device is not a file to send.
#pragma once

// True when the operator file (found without regard to case) exists and is
// a regular file.
bool dos_regular_file(const char* dos_name);
