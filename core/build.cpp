// The build record of the running program.
#include "core/build.h"

const build_info* build = nullptr;
