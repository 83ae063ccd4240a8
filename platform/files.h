// The calls through which the station's files reach the disk: writing bytes,
// syncing a file (or a folder's entries) to disk, renaming one file over
// another, giving a file a second name, removing a name. The file layer
// (dosfile.h, doslink.h) makes every one of them here, so that a test can
// install a disk that fails the N-th call, as a full or failing disk would,
// and see what the station does with the failure.
#pragma once
#include <sys/types.h>

#include <cerrno>
#include <cstddef>

class host_files {
  public:
    virtual ~host_files() = default;
    // As write(2), sync(2) of one descriptor (fsync), rename(2), link(2) and
    // unlink(2) on host paths: -1 with errno set on failure.
    virtual ssize_t write(int fd, const void* data, size_t n) = 0;
    virtual int sync(int fd) = 0;
    virtual int rename(const char* from, const char* to) = 0;
    virtual int link(const char* from, const char* to) = 0;
    virtual int remove(const char* path) = 0;
};

host_files& files_get();
void files_install(host_files* f); // null restores the real disk

// A disk for tests: every call goes to the real disk except the chosen one of
// each kind (counted from 1), which fails with `error` without touching the
// disk (ENOSPC: the disk is full; EIO: it cannot be written).
class fake_files : public host_files {
  public:
    // The call that fails; 0: none.
    int fail_write = 0, fail_sync = 0, fail_rename = 0, fail_link = 0, fail_remove = 0;
    bool and_later = false; // the calls after it fail too (a disk that stays full)
    bool all_later = false; // after it every call of every kind fails (a disk that died)
    int error = ENOSPC;
    bool no_links = false; // a file system without hard links: every link fails (EPERM)
    int writes = 0, syncs = 0, renames = 0, links = 0, removes = 0; // calls made so far
    int failed = 0;                                                 // calls failed so far

    ssize_t write(int fd, const void* data, size_t n) override;
    int sync(int fd) override;
    int rename(const char* from, const char* to) override;
    int link(const char* from, const char* to) override;
    int remove(const char* path) override;

  private:
    bool fails(int count, int at);
};
