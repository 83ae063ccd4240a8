// escemu: plays an escape-command AMTOR controller on a pseudo-terminal, with
// a remote station at the other end of a simulated link (esc.h tells the
// controller's protocol, runner.h the options and the operator's lines).
#include "esc.h"

int main(int argc, char** argv) {
    esc_unit u;
    return run_emulator(argc, argv, u);
}
