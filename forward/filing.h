// Filing the message being received (xfr.rfile): its directory record
// completed, the acknowledgement "Nr %ld Filed " and the FILED event.
#pragma once

// Files the message being received and closes rfile.
void a_close_rfile();
