// Owners of the station's files: a tool run by root gives the files it
// replaces or creates the owner (and mode) they had, so that the mailbox,
// running as its own user, can still open them.
#pragma once
#include <string>

struct file_owner_rec {
    unsigned uid = 0, gid = 0;
    unsigned mode = 0; // permission bits
};

// The owner and permission bits of `path` (a file or a folder); false when
// it cannot be read.
bool file_owner_of(const std::string& path, file_owner_rec& owner);
// Gives `path` the owner of `owner` and, with `with_mode`, its permission
// bits. False with the reason in `why` when that fails.
bool file_give_owner(const std::string& path, const file_owner_rec& owner, bool with_mode,
                     std::string& why);
// The user the process runs as.
unsigned file_user_id();
