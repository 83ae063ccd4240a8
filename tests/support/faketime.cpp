// Where libfaketime is (see faketime.h).
#include "tests/support/faketime.h"

#include <glob.h>

// The first path glob returns is kept when several directories match; no match, or a failed glob,
// leaves it empty.
std::string find_faketime() {
    glob_t g{};
    std::string found;
    if (::glob("/usr/lib/*/faketime/libfaketime.so.1", 0, nullptr, &g) == 0 && g.gl_pathc)
        found = g.gl_pathv[0];
    ::globfree(&g);
    return found;
}
