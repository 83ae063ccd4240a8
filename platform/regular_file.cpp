// Regular files through stat().
#include "platform/regular_file.h"

#include "platform/dosfile.h"

#include <sys/stat.h>

bool dos_regular_file(const char* dos_name) {
    struct stat st;
    // stat follows symbolic links, so a link to a regular file counts as one.
    return ::stat(dos_find_nocase(dos_name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
