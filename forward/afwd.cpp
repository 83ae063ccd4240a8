// The autoforward dialogue.
#include "forward/afwd.h"

// The autoforward dialogue's sender and receiver sides fill this.
void afwd_line(const char*) {}
