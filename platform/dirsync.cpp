// Committing a folder's entries, through host_files so a test disk can fail it.
#include "platform/dirsync.h"

#include "platform/dosfile.h"
#include "platform/files.h"

#include <fcntl.h>
#include <string>
#include <unistd.h>

bool dos_sync_dir(const char* dos_name) {
    const std::string path = dos_path(dos_name);
    std::string dir = ".";
    if (auto slash = path.rfind('/'); slash != std::string::npos) dir = path.substr(0, slash);
    int dfd = ::open(dir.empty() ? "/" : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) return false;
    bool ok = files_get().sync(dfd) == 0 || errno == EINVAL;
    ::close(dfd);
    return ok;
}
