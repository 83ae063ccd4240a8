// --help, --version and the usage for any other argument.
#include "program/args.h"

#include "controller/ctl.h"
#include "core/build.h"
#include "platform/process.h"

#include <cstdio>
#include <cstring>

namespace {

void usage(std::FILE* out, const build_info& b) {
    std::fprintf(out,
                 "Usage: %s [--help | --version]\n"
                 "Runs the AMTOR mailbox in the current directory, the station directory,\n"
                 "which holds its configuration ORBE.CNF or TARN.CNF. It ends with the\n"
                 "Tab menu's Quit, or on SIGTERM or SIGHUP.\n"
                 "  --help     show this text\n"
                 "  --version  show the build and version\n",
                 b.program);
}

} // namespace

void program_arguments(int argc, char** argv, const build_info& b) {
    // No argument: the program goes on.
    if (argc < 2) return;
    const char* arg = argv[1];
    // --help and --version count only when they are the sole argument.
    if (argc == 2 && std::strcmp(arg, "--help") == 0) {
        usage(stdout, b);
        end_process(0);
    }
    if (argc == 2 && std::strcmp(arg, "--version") == 0) {
        // A build without a controller driver prints "(no controller)".
        std::printf("%s %s (%s controller)\n", b.program, b.version,
                    b.driver ? b.driver->name : "no");
        end_process(0);
    }
    // When the first argument is --help or --version, argc is above 2 here, so the extra argv[2]
    // is the one reported: "--help now" names 'now'.
    const bool known = std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "--version") == 0;
    std::fprintf(stderr, "%s: unknown argument '%s'\n", b.program, known ? argv[2] : arg);
    usage(stderr, b);
    // end_process does not return, so this function returns only at the check above.
    end_process(2);
}
