// The transfer streams.
#include "forward/transfer_state.h"

transfer_state xfr;

void transfer_reset() {
    if (xfr.send_fp) std::fclose(xfr.send_fp);
    if (xfr.xmit_fp) std::fclose(xfr.xmit_fp);
    if (xfr.rfile) std::fclose(xfr.rfile);
    // The streams are closed first because assigning a fresh state only clears their pointers.
    xfr = transfer_state{};
}
