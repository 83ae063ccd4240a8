// The station directory's lock file.
#include "platform/station_lock.h"

#include "platform/dosfile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int lock_fd = -1;
constexpr const char* pass_env = "HFMBX_LOCK_FD"; // the descriptor a restart hands on

// The lock a restarting copy of the program handed on: its descriptor, still
// holding the flock, if it is this station's lock file. -1 otherwise.
int take_handed_on(const std::string& path) {
    const char* v = std::getenv(pass_env);
    if (!v) return -1;
    const int fd = std::atoi(v);
    ::unsetenv(pass_env); // not for the programs the mailbox runs
    struct stat held {
    }, named{};
    if (fd < 0 || ::fstat(fd, &held) != 0 || ::stat(path.c_str(), &named) != 0 ||
        held.st_dev != named.st_dev || held.st_ino != named.st_ino)
        return -1;
    // The lock belongs to the open file, which the exec kept: taking it again
    // holds at once.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    return fd;
}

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
    if (int fd = take_handed_on(path); fd >= 0) {
        lock_fd = fd;
        return LOCK_TAKEN;
    }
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

void station_lock_pass_on(bool on) {
    if (lock_fd < 0) return;
    if (on) {
        ::fcntl(lock_fd, F_SETFD, 0);
        ::setenv(pass_env, std::to_string(lock_fd).c_str(), 1);
    } else {
        ::fcntl(lock_fd, F_SETFD, FD_CLOEXEC);
        ::unsetenv(pass_env);
    }
}

void station_unlock() {
    if (lock_fd < 0) return;
    ::close(lock_fd);
    lock_fd = -1;
}
