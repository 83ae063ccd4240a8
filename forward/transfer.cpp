// Sending stored messages and text files to the remote station.
#include "forward/transfer.h"

// The outgoing message transmission fills these three.
void a_transfer(const int32_t*) {}
void file_pump() {}
void msg_pump() {}
