// hfmbx-users [-d DIR] COMMAND ...: the user register of a station directory.
#include "tools/users/users_tool.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::string dir = ".";
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        // A trailing "-d" with no directory after it is not taken as the option and reaches the
        // tool as a command word; "--help" or "-h" anywhere prints the usage and exits 0 before
        // any command runs.
        if ((std::strcmp(argv[i], "-d") == 0) && i + 1 < argc) {
            dir = argv[++i];
            continue;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(users_tool_usage(), stdout);
            return 0;
        }
        args.emplace_back(argv[i]);
    }
    std::string out, err;
    // Both strings are printed whatever the status, and the tool's status becomes the exit status.
    const int status = users_tool(dir, args, out, err);
    std::fputs(out.c_str(), stdout);
    std::fputs(err.c_str(), stderr);
    return status;
}
