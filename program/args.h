// The command line. The program runs with no arguments (it is re-executed
// without any); --help prints a short usage and --version the build and
// version, each ending the program with status 0; any other argument is an
// error that prints the usage and ends with status 2.
#pragma once

struct build_info;

// Returns only when there is no argument.
void program_arguments(int argc, char** argv, const build_info& b);
