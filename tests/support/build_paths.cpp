// The two folders, given to this one file by the build.
#include "tests/support/build_paths.h"

const char* source_dir() {
    return HFMBX_SOURCE_DIR;
}
const char* binary_dir() {
    return HFMBX_BINARY_DIR;
}
