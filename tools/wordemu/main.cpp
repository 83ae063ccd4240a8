// wordemu: plays a word-command AMTOR controller on a pseudo-terminal, with a
// remote station at the other end of a simulated link (word.h tells the
// controller's protocol, ../escemu/runner.h the options and the operator's
// lines).
#include "word.h"

int main(int argc, char** argv) {
    word_unit u;
    return run_emulator(argc, argv, u);
}
