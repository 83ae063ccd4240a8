// The link watch: follows the link state every pass and refreshes the
// status line.
#pragma once

void link_watch();
