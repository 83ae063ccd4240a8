// The link state shared by the driver and its readers.
#include "core/link.h"

link_state lnk;

void link_reset() {
    lnk = link_state{};
}
