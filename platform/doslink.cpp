// Hard links with the folder entry committed.
#include "platform/doslink.h"

#include "platform/dirsync.h"
#include "platform/files.h"

entry_change dos_link(const char* from, const char* to) {
    if (files_get().link(dos_path(from).c_str(), dos_path(to).c_str()) != 0)
        return entry_change::failed;
    return dos_sync_dir(to) ? entry_change::synced : entry_change::unsynced;
}
