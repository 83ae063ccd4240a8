// The real disk behind host_files, and the failing disk of the tests.
#include "platform/files.h"

#include <unistd.h>

#include <cstdio>

namespace {

class real_files : public host_files {
  public:
    ssize_t write(int fd, const void* data, size_t n) override { return ::write(fd, data, n); }
    int sync(int fd) override { return ::fsync(fd); }
    int rename(const char* from, const char* to) override { return std::rename(from, to); }
    int link(const char* from, const char* to) override { return ::link(from, to); }
    int remove(const char* path) override { return ::unlink(path); }
};

real_files the_real_files;
// current points at the real disk until files_install replaces it; passing null restores it.
host_files* current = &the_real_files;

} // namespace

host_files& files_get() {
    return *current;
}

void files_install(host_files* f) {
    current = f ? f : &the_real_files;
}

// count is the number of this call within its kind. A call fails when it is the call at, when it
// comes after at and and_later is set, or when all_later is set and some call has already failed.
// For example, with fail_write = 3, write 3 fails and write 4 goes through, unless and_later is
// set, in which case writes 4 onward fail too.
bool fake_files::fails(int count, int at) {
    const bool dead = all_later && failed > 0;
    if (!dead && (at <= 0 || count < at || (count > at && !and_later))) return false;
    ++failed;
    // errno is set to error, so the caller sees what a real failed call reports.
    errno = error;
    return true;
}

ssize_t fake_files::write(int fd, const void* data, size_t n) {
    // The counter goes up before the check, so calls count from 1, including those that fail.
    if (fails(++writes, fail_write)) return -1;
    return the_real_files.write(fd, data, n);
}

int fake_files::sync(int fd) {
    if (fails(++syncs, fail_sync)) return -1;
    return the_real_files.sync(fd);
}

int fake_files::rename(const char* from, const char* to) {
    if (fails(++renames, fail_rename)) return -1;
    return the_real_files.rename(from, to);
}

int fake_files::link(const char* from, const char* to) {
    if (fails(++links, fail_link)) return -1;
    // no_links applies only after fails() lets the call through, and these EPERM failures are not
    // added to failed.
    if (no_links) {
        errno = EPERM;
        return -1;
    }
    return the_real_files.link(from, to);
}

int fake_files::remove(const char* path) {
    if (fails(++removes, fail_remove)) return -1;
    return the_real_files.remove(path);
}
