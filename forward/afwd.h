// The autoforward dialogue: this station hands its messages for a
// neighbouring mailbox over on the current ARQ link, and takes the
// partner's in turn.
#pragma once

// A received line while the dialogue runs, or null for one step without a
// line (from the main loop while fwd_active is set, or fwd_request is set
// and this station sends): time-outs and a requested start. Sets
// core.pass_busy when it did work.
void afwd_line(const char* line);
