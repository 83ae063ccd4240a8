// What identifies one version of a file: its modification time to the
// nanosecond, its size and its inode, so that two edits within one second,
// or a file replaced by another, are told apart.
#pragma once
#include <cstdint>

struct file_stamp {
    int64_t sec = 0, nsec = 0, size = 0;
    uint64_t dev = 0, ino = 0;
    bool operator==(const file_stamp&) const = default;
};

// The stamp of an operator file (found without regard to case). False when
// it does not exist or cannot be examined.
bool dos_file_stamp(const char* dos_name, file_stamp& out);
