// Files that hold secrets (the network passwords): created readable and
// writable by their owner alone, and checked to be so before they are used.
#pragma once
#include <cstdio>
#include <string>

// Opens `path` for writing, created or emptied with mode 0600 (whatever the
// umask); null when it cannot be.
FILE* private_create(const std::string& path);

// The file exists, is a regular file, belongs to the program's user and
// neither its group nor others may read or write it. Otherwise false with
// the reason, for the operator, in `why`.
bool private_check(const std::string& path, std::string& why);
