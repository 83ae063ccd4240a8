// File owners and modes through stat, chown and chmod.
#include "platform/file_owner.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

bool file_owner_of(const std::string& path, file_owner_rec& owner) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    // The mask 07777 keeps the permission bits along with the setuid, setgid and sticky bits, and
    // drops the file-type bits.
    owner = {st.st_uid, st.st_gid, static_cast<unsigned>(st.st_mode & 07777)};
    return true;
}

bool file_give_owner(const std::string& path, const file_owner_rec& owner, bool with_mode,
                     std::string& why) {
    // chown runs first and chmod runs only if it succeeded, so why holds the errno of whichever
    // call failed.
    if (::chown(path.c_str(), owner.uid, owner.gid) != 0 ||
        (with_mode && ::chmod(path.c_str(), owner.mode) != 0)) {
        why = std::strerror(errno);
        return false;
    }
    return true;
}

unsigned file_user_id() {
    return ::geteuid();
}
