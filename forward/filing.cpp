// Filing the message being received.
#include "forward/filing.h"

// Messages are received once the send dialogue and the forwarding receiver
// exist; they open rfile and complete this. Until then nothing opens rfile,
// so there is nothing to file.
void a_close_rfile() {}
