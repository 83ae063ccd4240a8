// Hard links with the folder entry committed.
#include "platform/doslink.h"

#include "platform/dirsync.h"
#include "platform/dosfile.h"

#include <unistd.h>

bool dos_link(const char* from, const char* to) {
    if (::link(dos_path(from).c_str(), dos_path(to).c_str()) != 0) return false;
    return dos_sync_dir(to);
}
