// libfaketime, which the kill and soak runs and the tests of the emulators'
// end preload to run a program on a sped-up clock.
#pragma once
#include <string>

// The path of libfaketime.so.1 on this machine; empty when it is not installed.
std::string find_faketime();
