// A secret typed by the operator (a password): from the terminal without
// echo, asked twice, or as one line of standard input when that is no
// terminal. The text never goes anywhere but `out`.
#pragma once
#include <string>

// False when nothing was read (end of input, the two entries differ);
// `why` says which.
bool read_secret(const char* prompt, std::string& out, std::string& why);
