// Private files through open() with mode 0600 and stat().
#include "platform/private_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

FILE* private_create(const std::string& path) {
    // O_NOFOLLOW makes the open fail on a symbolic link instead of writing through it. The 0600
    // mode applies only to a new file and is reduced by the umask.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return nullptr;
    // fchmod sets exactly 0600, whatever the umask, and also on an existing file that O_TRUNC has
    // kept.
    if (::fchmod(fd, 0600) != 0) {
        ::close(fd);
        return nullptr;
    }
    FILE* fp = ::fdopen(fd, "wb");
    // If fdopen fails the descriptor is closed here; otherwise the FILE owns it.
    if (!fp) ::close(fd);
    return fp;
}

bool private_check(const std::string& path, std::string& why) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        why = path + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        why = path + " is not a regular file";
        return false;
    }
    if (st.st_uid != ::geteuid()) {
        why =
            path + " belongs to user " + std::to_string(st.st_uid) + ", not to this program's user";
        return false;
    }
    // Any group or other permission bit fails the check; a 0644 file, for example, is reported as
    // "mode 0644".
    if (st.st_mode & 077) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        why = path + " may be read by others (mode " + mode + "): chmod 600 " + path;
        return false;
    }
    return true;
}
