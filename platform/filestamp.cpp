// File stamps through stat().
#include "platform/filestamp.h"

#include "platform/dosfile.h"

#include <sys/stat.h>

bool dos_file_stamp(const char* dos_name, file_stamp& out) {
    struct stat st;
    // The name is found without regard to case before stat; st_mtim supplies the nanosecond part
    // of the time.
    if (::stat(dos_find_nocase(dos_name).c_str(), &st) != 0) return false;
    out.sec = st.st_mtim.tv_sec;
    out.nsec = st.st_mtim.tv_nsec;
    out.size = st.st_size;
    out.dev = st.st_dev;
    out.ino = st.st_ino;
    return true;
}
