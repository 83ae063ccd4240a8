// The station directory's lock file.
#include "platform/station_lock.h"

#include "platform/dosfile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

int lock_fd = -1;

long read_holder(int fd) {
    char text[24] = {};
    ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    return n > 0 ? std::strtol(text, nullptr, 10) : 0;
}

} // namespace

lock_result station_lock(long* holder) {
    station_unlock();
    if (holder) *holder = 0;
    const std::string path = dos_path(station_lock_file);
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return LOCK_FAILED;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        if (holder) *holder = read_holder(fd);
        ::close(fd);
        return err == EWOULDBLOCK ? LOCK_HELD : LOCK_FAILED;
    }
    char text[24];
    const int n = std::snprintf(text, sizeof text, "%ld\n", static_cast<long>(::getpid()));
    if (::ftruncate(fd, 0) == 0 && ::pwrite(fd, text, static_cast<size_t>(n), 0) < 0) {
        // The number is only for the operator's information.
    }
    lock_fd = fd;
    return LOCK_TAKEN;
}

void station_unlock() {
    if (lock_fd < 0) return;
    ::close(lock_fd);
    lock_fd = -1;
}
