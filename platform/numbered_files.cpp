// The numbered entries of a folder, from one pass of readdir.
#include "platform/numbered_files.h"

#include "platform/dosfile.h"

#include <cerrno>

#include <dirent.h>

namespace {

// The number a name spells as "%ld" would write it; -1 for any other name.
int64_t name_number(const char* s) {
    if (s[0] < '0' || s[0] > '9' || (s[0] == '0' && s[1])) return -1;
    int64_t n = 0;
    for (int i = 0; s[i]; ++i) {
        if (s[i] < '0' || s[i] > '9' || i >= 10) return -1;
        n = n * 10 + (s[i] - '0');
    }
    return n;
}

} // namespace

bool dos_numbered_files(const char* dos_folder, int32_t max, std::vector<bool>& has) {
    has.assign(static_cast<size_t>(max < 0 ? 0 : max) + 1, false);
    DIR* d = ::opendir(dos_path(dos_folder).c_str());
    if (!d) return false;
    errno = 0;
    while (dirent* e = ::readdir(d)) {
        const int64_t n = name_number(e->d_name);
        if (n >= 0 && n <= max) has[static_cast<size_t>(n)] = true;
    }
    const bool whole = errno == 0; // readdir ends with null at the end and on an error
    ::closedir(d);
    return whole;
}
