// Every subsystem's state back to start-up in one call: settings at the
// build's defaults, no screen, no open file, empty queues, no hooks, the
// installed driver's own state reset. Test fixtures start from here.
#pragma once

void reset_all();
